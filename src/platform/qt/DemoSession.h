#pragma once
#include <QObject>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "core/contract/ControllerListener.h"
#include "core/app/DemoInstallation.h"
#include "core/log/Log.h"
#include "core/platform/ProcessTable.h"

namespace vantrel {

// The demo: a fixture installation in a temporary folder, flown by cockpit-sim (the export
// environment stand-in, run by lua5.1) once the program has installed its script there. It sits
// between the controller and the real presentation, passing every event on.
class DemoSession : public QObject, public ControllerListener, public ProcessTable {
    Q_OBJECT
public:
    explicit DemoSession(Log& log, QObject* parent = nullptr);
    ~DemoSession() override;

    bool Ready() const { return ready_; }
    const DemoInstallation& Installation() const { return installation_; }
    void SetPresentation(ControllerListener* presentation) { presentation_ = presentation; }

    // ControllerListener: everything goes on to the presentation; the script, once installed,
    // starts the flight.
    void StatusRowChanged(int row, int image, const std::string& item, const std::string& status,
                          const std::string& description) override;
    void ClientAdded(const std::string& address, int port) override;
    void ClientRemoved(const std::string& address, int port) override;
    void PlaneChanged(int code, const std::string& displayName) override;
    void LinkStateChanged(int state) override;
    void ShowMessage(int stringId, const std::string& text, MessageIcon icon) override;
    void ActivateRequested() override;
    void AdapterRowsChanged() override;
    void InstallationsChanged() override;
    void LanguageChanged() override;
    void IndicationParsed(const MessageHeader& header, const IndicationList& list, std::string_view text) override;
    void ScriptsInstalled(bool anyInstalled) override;

    // ProcessTable: while the stand-in flies, it is the simulator's process.
    std::vector<ProcessEntry> List() const override;
    std::filesystem::path ExecutablePath(std::uint32_t pid) const override;

    // Where cockpit-sim and the demo's flight are (the source tree, or VANTREL_TOOLS_DIR).
    static QString ToolsFolder();
    // The simulator's window program (VANTREL_SIM_WINDOW, else the one built beside the program).
    static QString SimulatorWindowProgram();
    // The pseudo-terminal of the demo's ICP device emulator (empty until it has named it, and
    // when it did not start).
    const std::string& IcpPort() const { return icpPort_; }
    // The emulator starts in the background, so that the window need not wait for it: `ready`
    // runs on this object's thread when it names its pseudo-terminal. Empty: nobody is told.
    void OnIcpReady(std::function<void(const std::string& port)> ready) { icpReady_ = std::move(ready); }
    // Where the demo's flight writes the clickable actions it received, one per line.
    QString ClicksFile() const { return folder_.path() + "/clicks.txt"; }

private:
    void StartFlight();
    void StartIcpEmulator();
    void ReadIcpOutput();

    Logger log_;
    QTemporaryDir folder_;
    DemoInstallation installation_;
    bool ready_ = false;
    ControllerListener* presentation_ = nullptr;
    std::unique_ptr<QProcess> flight_;
    std::unique_ptr<QProcess> icp_;
    std::string icpPort_;
    std::function<void(const std::string&)> icpReady_;
    std::atomic<std::uint32_t> flightPid_{0};
    std::once_flag started_;
};

}  // namespace vantrel
