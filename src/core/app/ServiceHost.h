#pragma once
#include <string>
#include <string_view>

#include "core/app/StringId.h"
#include "core/log/Log.h"

namespace vantrel {

class AppSettings;
class Clock;
class ControllerListener;
class Scheduler;

// What the controller gives a service: its texts in the current language, the status list,
// the controller thread's timers, the presentation, the log, the settings and the clock.
// Services run on the controller thread unless they say otherwise.
class ServiceHost {
public:
    virtual ~ServiceHost() = default;

    virtual std::string Text(StringId id) const = 0;
    virtual void SetStatusRow(int row, int image, const std::string& item, const std::string& status,
                              const std::string& description) = 0;
    // Timers of a service use ids of their own (core/app/SupervisionIds.h); the controller hands every
    // id it does not run itself to the services' OnTimer.
    virtual Scheduler& Timers() = 0;
    virtual ControllerListener& Listener() = 0;
    virtual Logger LoggerFor(std::string_view subsystem) const = 0;
    virtual AppSettings& Settings() = 0;
    virtual const Clock& Time() const = 0;
    // False once teardown has begun; from then on a service starts nothing new.
    virtual bool IsRunning() const = 0;
};

}  // namespace vantrel
