#pragma once
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/contract/StringId.h"
#include "core/contract/StringTable.h"
#include "core/log/Log.h"

namespace vantrel {

class AppSettings;
class CDCSFrameAndPosition;
class Clock;
struct RunCheckTick;
class ControllerListener;
class Scheduler;

// What the controller gives a service: its texts in the current language, the status list,
// the controller thread's timers, the presentation, the log, the settings and the clock.
// Services run on the controller thread unless they say otherwise.
class ServiceHost {
public:
    virtual ~ServiceHost() = default;

    virtual std::string Text(StringId id) const = 0;
    virtual Language CurrentLanguage() const = 0;
    virtual void SetStatusRow(int row, int image, const std::string& item, const std::string& status,
                              const std::string& description) = 0;
    // How many rows the status list has (rows are never removed).
    virtual std::size_t StatusRowCount() const = 0;
    // Timers of a service use ids of their own (core/contract/SupervisionIds.h); the controller hands every
    // id it does not run itself to the services' OnTimer.
    virtual Scheduler& Timers() = 0;
    virtual ControllerListener& Listener() = 0;
    virtual Logger LoggerFor(std::string_view subsystem) const = 0;
    virtual AppSettings& Settings() = 0;
    virtual const Clock& Time() const = 0;
    // False once teardown has begun; from then on a service starts nothing new.
    virtual bool IsRunning() const = 0;

    // The known installations, under their lock (any thread; the work must not call back here).
    virtual void WithInstallations(const std::function<void(CDCSFrameAndPosition&)>& work) = 0;
    // Adds the installation of a simulator executable; on success the user is told and every
    // service hears OnInstallationAdded.
    virtual bool AddInstallationByExecutable(const std::filesystem::path& executablePath) = 0;
    // The run check's result of this tick, handed on to every service's OnRunCheck.
    virtual void RunCheckDone(const RunCheckTick& tick) = 0;
    // A message came in through the adapters (any thread) or discovery went out through them:
    // the adapter rows' activity animation starts.
    virtual void AdapterTraffic(bool outgoing) = 0;
};

}  // namespace vantrel
