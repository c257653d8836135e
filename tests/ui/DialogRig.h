#pragma once
// A controller presented by the real window and bridge, for tests of the dialogs the controller
// asks for. One installation (entered by hand earlier), no network, virtual time.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "core/app/CVantrelController.h"
#include "core/platform/SimulatorWindows.h"
#include "platform/fake/MemorySettingsStore.h"
#include "platform/fake/VirtualScheduler.h"
#include "ui/CVantrelDlg.h"
#include "ui/QtListenerBridge.h"

namespace vantrel::test {

// Message boxes are left out: only the dialogs under test open.
struct QuietBridge : QtListenerBridge {
    void ShowMessage(int, const std::string&, MessageIcon) override {}
};

// A desktop that may show the simulator's window; nothing is changed on it.
struct SimulatorWindowDesk : SimulatorWindows {
    std::optional<WindowId> window;
    std::optional<WindowId> FindSimulatorWindow() override { return window; }
    bool HasCaption(WindowId) override { return false; }
    bool IsResponsive(WindowId) override { return true; }
    std::optional<Rectangles> GetRectangles(WindowId) override { return std::nullopt; }
    bool SetCaption(WindowId, bool) override { return false; }
    bool MoveResize(WindowId, int, int, int, int) override { return false; }
};

struct DialogRig {
    DialogRig(Language language, bool simulatorWindowOpen, bool skip) {
        const QString install = home.path() + "/DCS World";
        QDir().mkpath(install + "/bin");
        QDir().mkpath(install + "/Config");
        QFile exe(install + "/bin/DCS.exe");
        if (exe.open(QIODevice::WriteOnly)) exe.write("MZ");
        exe.close();
        settings.WriteString("ManualPath", "1700000000", install.toStdString());
        settings.WriteInt("LANGUAGE", "MENU", language == Language::Korean ? 1 : 0);
        if (simulatorWindowOpen) desk.window = 42;
        ControllerEnvironment env;
        env.discovery.home = home.path().toStdString();
        env.discovery.userName = "pilot";
        env.discovery.now = [] { return uint64_t{1700000000}; };
        env.windows = &desk;
        StartupOptions options;
        options.showChangeHistory = skip;
        controller = std::make_unique<CVantrelController>(settings, scheduler, bridge, options, env);
        window = std::make_unique<CVantrelDlg>(*controller);
        bridge.SetWindow(window.get());
    }
    ~DialogRig() {
        controller->Stop();
        bridge.SetWindow(nullptr);
    }

    QTemporaryDir home;
    MemorySettingsStore settings;
    VirtualScheduler scheduler;
    SimulatorWindowDesk desk;
    QuietBridge bridge;
    std::unique_ptr<CVantrelController> controller;
    std::unique_ptr<CVantrelDlg> window;
};

} // namespace vantrel::test
