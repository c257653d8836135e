#pragma once
#include <string>

namespace vantrel::test {

// Moves the calling thread (and every process it starts afterwards) into a network namespace
// of its own with only loopback up, unless it is in one already. A test that runs the program
// in its normal mode calls this first, so that nothing it does (discovery broadcasts, firewall
// rules) can reach the machine's real network. False, with the reason, when that is not possible.
bool EnterPrivateNetwork(std::string* why = nullptr);

}  // namespace vantrel::test
