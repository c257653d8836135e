#pragma once

namespace vantrel {

// How a status row reads at a glance. The rows carry the images 0 (not available), 1 (success)
// and 3 (updating); "not available" is an ordinary idle state for most rows (no simulator
// running, no joystick driver, no ICP device), and a failure only where a service the program
// needs could not start.
enum class StatusLook { Idle, Waiting, Success, Updating, Failed };

// standBy: the row's status column reads "StandBy".
StatusLook LookOfStatusRow(int row, int image, bool standBy);

}  // namespace vantrel
