// vantrel.exe: the program on Windows. "--headless" prints the status rows and events as lines
// on standard output, as on Linux; Ctrl+C or closing the console ends it with the full teardown.
#include "core/app/CVantrelController.h"
#include "core/app/VersionInfo.h"
#include "core/contract/AppSettings.h"
#include "core/contract/StringTable.h"
#include "core/log/LogFanOut.h"
#include "platform/qt/HeadlessPrinter.h"
#include "platform/windows/IpHelperNetworkAdapters.h"
#include "platform/windows/IpHelperUdpTable.h"
#include "platform/windows/MappedFalconMemory.h"
#include "platform/windows/NetFwFirewall.h"
#include "platform/windows/NotifyIcon.h"
#include "platform/windows/RegistrySettingsStore.h"
#include "platform/windows/SendInputKeyInjector.h"
#include "platform/windows/ToolhelpProcessTable.h"
#include "platform/windows/WideText.h"
#include "platform/windows/WindowScheduler.h"
#include "platform/windows/WindowsFileLog.h"
#include "platform/windows/WindowsFolderWatch.h"
#include "platform/windows/WindowsInstallations.h"
#include "platform/windows/WindowsStorageSync.h"
#include "platform/windows/capture/Win32SimulatorWindows.h"
#include "platform/windows/capture/WicJpegEncoder.h"
#include "platform/windows/capture/WindowsDisplayTopology.h"
#include "platform/windows/capture/WindowsScreenCapture.h"
#include "platform/windows/joystick/VJoyJoystick.h"
#include "platform/windows/net/WinsockNetworkFactory.h"
#include "platform/windows/serial/SerialCommDevices.h"
#include "platform/windows/serial/SerialCommWatch.h"
#include "platform/windows/update/UpdaterHandOff.h"
#include "platform/windows/update/WindowsProgramUpdate.h"

#include <windows.h>
#include <shellapi.h>
// The core's string table, not the resource call of that name.
#undef LoadString

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace vantrel;
using namespace vantrel::windows_platform;

namespace {

// Log lines on standard error ("<LEVEL> <subsystem>: <text>").
class ConsoleLog final : public Log {
public:
    void Write(LogLevel level, std::string_view subsystem, std::string_view text) override {
        std::string line(LogLevelName(level));
        line += ' ';
        line += subsystem;
        line += ": ";
        for (char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
        line += '\n';
        std::lock_guard lock(mutex_);
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    }

private:
    std::mutex mutex_;
};

std::atomic<WindowScheduler*> g_scheduler{nullptr};

BOOL WINAPI OnConsoleControl(DWORD event) {
    if (WindowScheduler* scheduler = g_scheduler.load()) {
        scheduler->Quit(0);
        // Closing the console ends the process when this returns: give the teardown its time.
        if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) ::Sleep(5000);
        return TRUE;
    }
    return FALSE;
}

void PrintUsage() {
    std::fputs("Usage: vantrel [--headless] [--version] [skip]\n"
               "       vantrel --check-update [--yes]\n"
               "  --headless  run without a window; status rows and events are printed as lines\n"
               "  --version   print the version and exit\n"
               "  --check-update  check for a newer release; exit 0 when current or handed off,\n"
               "              3 when a newer release exists, 1 on failure; --yes downloads and installs it\n",
               stdout);
}

int Run(bool headless, bool showChangeHistory) {
    HeadlessPrinter printer;  // outlives the controller, whose threads may still report
    RegistrySettingsStore settings;
    std::thread updaterCleanup = RemoveLeftoverUpdater(ThisProgramPath());
    struct Join {
        std::thread& t;
        ~Join() {
            if (t.joinable()) t.join();
        }
    } joinCleanup{updaterCleanup};
    std::filesystem::path acceptedUpdate;  // a verified download the pilot accepted: handed off at exit
    // One instance per machine, as the other front ends; without the rights for the global
    // namespace, one per session.
    HANDLE instance = ::CreateMutexW(nullptr, FALSE, L"Global\\Vantrel");
    if (instance == nullptr) instance = ::CreateMutexW(nullptr, FALSE, L"Local\\Vantrel");
    if (instance != nullptr && ::GetLastError() == ERROR_ALREADY_EXISTS) {
        printer.ShowMessage(IdNumber(StringId::AlreadyRunning),
                            std::string(LoadString(StringId::AlreadyRunning, Language::English)),
                            ControllerListener::MessageIcon::Warning);
        // Started from the Start menu there is no console to read it in.
        if (!headless)
            ::MessageBoxW(nullptr, Widen(LoadString(StringId::AlreadyRunning, Language::English)).c_str(), L"Vantrel",
                          MB_OK | MB_ICONINFORMATION);
        ::CloseHandle(instance);
        return 1;
    }
    ConsoleLog console;
    WindowsFileLog file(WindowsFileLog::DefaultPath());
    LogFanOut log;
    log.Add(console);
    log.Add(file);

    WindowScheduler scheduler;
    // Without --headless: the notification-area icon, which passes every line on to the printer.
    std::optional<NotifyIcon> icon;
    if (!headless)
        icon.emplace(printer, NotifyIconOptions{VersionInfo::OfThisBuild().Text(std::string(LoadString(StringId::ProductName, Language::English))),
                                                file.Path(), ThisProgramPath(), [&scheduler] { scheduler.Quit(0); }, Logger(log, "app")});
    ToolhelpProcessTable processes;
    IpHelperUdpTable udpTable;
    WinsockNetworkFactory network;
    IpHelperNetworkAdapters adapters;
    SerialCommDevices serialDevices;
    ControllerEnvironment env;
    env.serialDevices = &serialDevices;
    env.network = &network;
    env.adapters = &adapters;
    env.discovery.nativeSavedGames = SavedGamesFolder();
    env.discovery.registryInstallations = &RegistryInstallations;
    env.log = &log;
    env.processes = &processes;
    env.udpTable = &udpTable;
    // Falcon BMS: its shared memory read directly, the ICP device's keys typed into it.
    MappedFalconMemory falcon;
    SendInputKeyInjector keys(Logger(log, "bms"));
    env.falcon = &falcon;
    env.keys = &keys;
    // vJoy where installed: its feeder library loaded from where its installer put it.
    VJoyJoystick joystick(VJoyPlaces{}, Logger(log, "joystick"));
    env.joystick = &joystick;
    // Windows' firewall: the rules go in on the firewall service's own thread, read back to be sure.
    NetFwFirewall firewall;
    env.firewall = &firewall;
    // The exported displays' frames: DXGI duplication or GDI, JPEG through WIC.
    WindowsScreenCapture capture([logger = Logger(log, "capture")](const std::string& why) {
        if (why.empty())
            logger.Info("frames are read through DXGI Desktop Duplication again");
        else
            logger.Warning("frames: " + why);
    });
    WicJpegEncoder encoder;
    Win32SimulatorWindows windows;
    env.capture = &capture;
    env.encoder = &encoder;
    env.windows = &windows;
    env.monitors = WindowsDisplayTopology().EnumerateMonitors();
    // Export.lua rewritten by another program: told on the controller's thread, once it runs.
    CVantrelController* running = nullptr;
    WindowsFolderWatch scriptFolders([&] {
        scheduler.Post([&] {
            if (running != nullptr && scriptFolders.TakeChanges()) running->OnScriptFoldersChanged();
        });
    });
    env.scriptFolders = &scriptFolders;
    wchar_t host[256] = {};
    DWORD hostSize = sizeof host / sizeof host[0];
    if (::GetComputerNameExW(ComputerNameDnsHostname, host, &hostSize)) env.hostName = Narrow(host);

    StartupOptions startup;
    startup.showChangeHistory = showChangeHistory;
    startup.instanceHandle = std::to_string(::GetCurrentProcessId());
    {
        CVantrelController controller(settings, scheduler, icon ? static_cast<ControllerListener&>(*icon) : printer, startup, env);
        if (icon) {
            icon->SetLanguageSource([&controller] { return controller.CurrentLanguage(); });
            if (icon->Show()) HideOwnConsole();
        }
        g_scheduler.store(&scheduler);
        ::SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
        running = &controller;
        controller.Start();
        // COM ports coming and going reach the ICP connection on the controller's thread.
        SerialCommWatch serialWatch([&] { scheduler.Post([&controller] { controller.OnSerialDevicesChanged(); }); });
        // With the icon, as the window on Linux: the update check at start ("skip" comes from the updater).
        std::optional<StartupUpdateCheck> updateCheck;
        if (icon && !showChangeHistory && AppSettings(settings).AutoUpdate())
            updateCheck.emplace(
                settings, controller.CurrentLanguage(), [&log](const std::string& line) { Logger(log, "update").Info(line); },
                [&](const std::filesystem::path& downloaded) {
                    scheduler.Post([&acceptedUpdate, &scheduler, downloaded] {
                        acceptedUpdate = downloaded;
                        scheduler.Quit(0);
                    });
                });
        WindowScheduler::RunMessageLoop();
        Logger(log, "app").Info("ending");
        controller.Stop();
        running = nullptr;
        g_scheduler.store(nullptr);
        if (icon) icon->SetLanguageSource({});
    }
    if (instance != nullptr) ::CloseHandle(instance);
    if (!acceptedUpdate.empty()) {
        updaterCleanup.join();  // the leftover is gone before the new copy is written
        std::string error;
        if (!HandOffToUpdater(ThisProgramPath(), ::GetCurrentProcessId(), acceptedUpdate, error))
            Logger(log, "update").Error(error);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    InstallWindowsStorageSync();
    // The updater copy's paths come from the wide command line: argv is in the ANSI code page.
    if (argc > 1 && std::strcmp(argv[1], "--install-update") == 0) {
        int count = 0;
        wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
        std::vector<std::wstring> rest;
        for (int i = 2; wide && i < count; ++i) rest.emplace_back(wide[i]);
        if (wide) ::LocalFree(wide);
        return RunInstallUpdate(rest);
    }
    MakeProcessDpiAware();
    bool headless = false;
    bool showChangeHistory = false;
    bool checkUpdate = false;
    bool yes = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--version") {
            std::puts(VersionInfo::OfThisBuild().Text(std::string(LoadString(StringId::ProductName, Language::English))).c_str());
            return 0;
        }
        if (a == "--help" || a == "-h") {
            PrintUsage();
            return 0;
        }
        if (a == "--headless") {
            headless = true;
        } else if (a == "--check-update") {
            checkUpdate = true;
        } else if (a == "--yes") {
            yes = true;
        } else if (a == "skip") {
            showChangeHistory = true;
        } else {
            std::fprintf(stderr, "vantrel: unknown argument %s\n", a.c_str());
            PrintUsage();
            return 2;
        }
    }
    if (checkUpdate) {
        RegistrySettingsStore settings;
        return RunUpdateCommand(settings, yes);
    }
    return Run(headless, showChangeHistory);
}
