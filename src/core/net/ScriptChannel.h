#pragma once
// What the relay needs of the link to the export script, and nothing more: the aircraft being
// flown, whether heartbeats arrive, commands to the script, and news of another aircraft.
#include <cstdint>
#include <string_view>

namespace vantrel {

class ScriptChannel {
public:
    virtual ~ScriptChannel() = default;

    // 0 when none is known. Any thread.
    virtual std::int64_t CurrentAircraft() const = 0;
    // One of LinkState; value sets go to clients only while heartbeats arrive. Any thread.
    virtual int GetLinkState() const = 0;
    // A text command to the script; false when it could not be sent (it is lost).
    virtual bool SendTo(std::string_view command) = 0;
    // An indication of another aircraft arrived (datagram thread): the link takes it as the
    // current aircraft and tells its owner.
    virtual void ChangePlane(std::int64_t aircraft) = 0;
};

} // namespace vantrel
