#pragma once
#include <QObject>
#include <functional>
#include <memory>

#include "core/contract/StringTable.h"
#include "core/log/LogFanOut.h"
#include "core/log/RecentLog.h"

namespace vantrel {

class CVantrelController;
class ControllerListener;
class SettingsStore;

// One run of the program, whatever presents it: settings, the log, the single-instance lock,
// the services of this machine (or of the demo) and the controller. The window and the
// headless printer are two front ends on this one path; each brings its presentation and its
// event loop.
class ProgramSession : public QObject {
    Q_OBJECT
public:
    struct Options {
        bool headless = false;  // the log also goes to standard error
        bool demo = false;      // loopback only, a fixture installation, the simulator stand-in
        bool showChangeHistory = false;
    };

    explicit ProgramSession(Options options, QObject* parent = nullptr);
    ~ProgramSession() override;

    SettingsStore& Settings() { return *settings_; }
    Language StartLanguage() const;
    Log& ProgramLog() { return log_; }
    // The last lines of the log, for the diagnostics window.
    const RecentLog& RecentLines() const { return recent_; }

    // True when this is the only instance; otherwise the running one was asked to show itself.
    bool AcquireInstance();

    // Builds this machine's services and the controller around the presentation, then starts it.
    // SIGINT/SIGTERM run the teardown and then `quit`, which ends the front end's event loop.
    CVantrelController& Start(ControllerListener& presentation, std::function<void()> quit);
    // Teardown (once; the controller's Stop is idempotent).
    void Stop();

private:
    struct Machine;

    Options options_;
    std::unique_ptr<SettingsStore> settings_;
    LogFanOut log_;
    RecentLog recent_;
    std::unique_ptr<Log> file_;
    std::unique_ptr<Log> stderr_;
    std::unique_ptr<Machine> machine_;
};

}  // namespace vantrel
