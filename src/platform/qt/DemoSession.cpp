#include "platform/qt/DemoSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>


namespace vantrel {

namespace {
// Runs in the child before exec: a session of its own, ended when the program ends.
void OwnSessionEndingWithUs() {
    ::setsid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

void Stop(QProcess* process) {
    if (process == nullptr || process->state() == QProcess::NotRunning) return;
    process->terminate();
    if (!process->waitForFinished(3000)) process->kill();
    process->waitForFinished(3000);
}
}  // namespace

DemoSession::DemoSession(Log& log, QObject* parent) : QObject(parent), log_(log, "demo") {
    if (folder_.isValid())
        ready_ = DemoInstallation::Create(std::filesystem::path(folder_.path().toStdString()) / "pilot", installation_);
    if (ready_) StartIcpEmulator();
}

void DemoSession::StartIcpEmulator() {
    // The emulator shows the LCD on standard error (standard output carries the headless event
    // lines) and keeps working the UFC: the pilot types on the keypad now and then.
    QString tools = ToolsFolder();
    icp_ = std::make_unique<QProcess>();
    icp_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    icp_->setChildProcessModifier(OwnSessionEndingWithUs);
    QStringList args{tools + "/icp-sim/icp-sim.py", "--lcd-to-stderr", "--no-input",
                     "--lcd-log", folder_.path() + "/lcd.txt", "--script", tools + "/icp-sim/demo-keys.txt",
                     "--repeat"};
    if (qEnvironmentVariableIsSet("VANTREL_DEMO_ICP_QUIET")) args << "--quiet";
    connect(icp_.get(), &QProcess::readyReadStandardOutput, this, [this] { ReadIcpOutput(); });
    connect(icp_.get(), &QProcess::errorOccurred, this, [this, tools](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            log_.Warning("the demo's ICP emulator could not start (python3 with icp-sim in " + tools.toStdString() + ")");
    });
    connect(icp_.get(), &QProcess::finished, this, [this] {
        if (icpPort_.empty()) log_.Warning("the demo's ICP emulator ended before it named its pseudo-terminal");
    });
    icp_->start(QStringLiteral("python3"), args);
}

void DemoSession::ReadIcpOutput() {
    // Its first line names the pseudo-terminal; whatever follows is read only to keep the pipe
    // from filling.
    while (icp_->canReadLine()) {
        const QByteArray line = icp_->readLine().trimmed();
        if (!icpPort_.empty() || !line.startsWith("PTY ")) continue;
        icpPort_ = line.mid(4).toStdString();
        if (icpReady_) icpReady_(icpPort_);
    }
}

DemoSession::~DemoSession() {
    Stop(icp_.get());
    Stop(flight_.get());
}

QString DemoSession::ToolsFolder() {
    QByteArray env = qgetenv("VANTREL_TOOLS_DIR");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    // Installed: <prefix>/bin/vantrel and <prefix>/share/vantrel/tools; built: the source tree.
    const QString installed = QCoreApplication::applicationDirPath() + "/../share/vantrel/tools";
    if (QFileInfo::exists(installed + "/cockpit-sim/cockpit-sim.lua")) return QDir(installed).canonicalPath();
    return QStringLiteral(VANTREL_SOURCE_DIR "/tools");
}

QString DemoSession::SimulatorWindowProgram() {
    QByteArray env = qgetenv("VANTREL_SIM_WINDOW");
    if (!env.isEmpty()) return QString::fromLocal8Bit(env);
    // Beside the program in the build tree: src/main/vantrel and tools/sim-window/vantrel-sim-window.
    const QString built = QCoreApplication::applicationDirPath() + "/../../tools/sim-window/vantrel-sim-window";
    if (QFileInfo(built).isExecutable()) return QFileInfo(built).canonicalFilePath();
    const QString installed = QCoreApplication::applicationDirPath() + "/../libexec/vantrel/vantrel-sim-window";
    if (QFileInfo(installed).isExecutable()) return QFileInfo(installed).canonicalFilePath();
    const QString beside = QCoreApplication::applicationDirPath() + "/vantrel-sim-window";
    return QFileInfo(beside).isExecutable() ? beside : QString();
}

void DemoSession::StartFlight() {
    // Runs on this object's thread: the event may come from any thread.
    QMetaObject::invokeMethod(
        this,
        [this] {
            QString tools = ToolsFolder();
            flight_ = std::make_unique<QProcess>();
            flight_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            flight_->setStandardOutputFile(QProcess::nullDevice());
            // A session of its own: Ctrl-C in the terminal reaches the program, which ends the
            // flight itself, and not the interpreter in the middle of a frame.
            // It also ends with the program, however the program ends.
            flight_->setChildProcessModifier(OwnSessionEndingWithUs);
            QStringList arguments{tools + "/cockpit-sim/cockpit-sim.lua", "--saved-games",
                                  QString::fromStdString(installation_.savedGames.string()), "--aircraft", "F-16C_50",
                                  "--scenario", tools + "/cockpit-sim/demo/demo-flight.lua", "--realtime", "--rate",
                                  "30", "--record", ClicksFile()};
            // With a display the simulator's window opens too, drawing the exported displays
            // where the monitor-setup script the program wrote puts them.
            const QString window = SimulatorWindowProgram();
            if (!window.isEmpty() && !qEnvironmentVariableIsEmpty("DISPLAY"))
                arguments << "--window" << window << "--monitor-setup"
                          << QString::fromStdString(
                                 (installation_.installPath / "Config/MonitorSetup/Sondrel.Mon.lua").string());
            flight_->start(QStringLiteral("lua5.1"), arguments);
            connect(flight_.get(), &QProcess::finished, this, [this] { flightPid_.store(0); });
            if (flight_->waitForStarted(5000))
                flightPid_.store(static_cast<std::uint32_t>(flight_->processId()));
            else
                log_.Error("the demo flight could not start (lua5.1 with cockpit-sim in " + tools.toStdString() + ")");
        },
        Qt::QueuedConnection);
}

void DemoSession::StatusRowChanged(int row, int image, const std::string& item, const std::string& status,
                                   const std::string& description) {
    if (presentation_) presentation_->StatusRowChanged(row, image, item, status, description);
}

void DemoSession::ScriptsInstalled(bool anyInstalled) {
    if (presentation_) presentation_->ScriptsInstalled(anyInstalled);
    if (anyInstalled) std::call_once(started_, [this] { StartFlight(); });
}

void DemoSession::ClientAdded(const std::string& a, int p) {
    if (presentation_) presentation_->ClientAdded(a, p);
}
void DemoSession::ClientRemoved(const std::string& a, int p) {
    if (presentation_) presentation_->ClientRemoved(a, p);
}
void DemoSession::PlaneChanged(int code, const std::string& name) {
    if (presentation_) presentation_->PlaneChanged(code, name);
}
void DemoSession::LinkStateChanged(int state) {
    if (presentation_) presentation_->LinkStateChanged(state);
}
void DemoSession::ShowMessage(int id, const std::string& text, MessageIcon icon) {
    if (presentation_) presentation_->ShowMessage(id, text, icon);
}
void DemoSession::ActivateRequested() {
    if (presentation_) presentation_->ActivateRequested();
}
void DemoSession::AdapterRowsChanged() {
    if (presentation_) presentation_->AdapterRowsChanged();
}
void DemoSession::InstallationsChanged() {
    if (presentation_) presentation_->InstallationsChanged();
}
void DemoSession::LanguageChanged() {
    if (presentation_) presentation_->LanguageChanged();
}

void DemoSession::IndicationParsed(const MessageHeader& header, const IndicationList& list, std::string_view text) {
    if (presentation_) presentation_->IndicationParsed(header, list, text);
}

std::vector<ProcessEntry> DemoSession::List() const {
    std::uint32_t pid = flightPid_.load();
    if (pid == 0) return {};
    return {ProcessEntry{pid, "DCS.exe"}};
}

std::filesystem::path DemoSession::ExecutablePath(std::uint32_t pid) const {
    if (pid == 0 || pid != flightPid_.load()) return {};
    return installation_.installPath / "bin" / "DCS.exe";
}

}  // namespace vantrel
