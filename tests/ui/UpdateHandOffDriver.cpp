// Plays the user of the update dialog for a test: runs the program's update dialog and hand-off
// (the same calls the program makes at start-up) and clicks "Update", then "Ok", as soon as
// each shows. Usage: ui_update_handoff_driver PROGRAM  (PROGRAM: the program file to update)
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <filesystem>

#include "platform/qt/QtSettingsStore.h"
#include "ui/CDialogUpdate.h"
#include "ui/ProgramUpdate.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    QApplication app(argc, argv);
    std::filesystem::path program(argv[1]);
    vantrel::ProgramPaths paths{program.string(), program.parent_path().string() + "/",
                                program.parent_path().string() + "/.vantrel-updater"};
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [] {
        auto* dialog = qobject_cast<vantrel::CDialogUpdate*>(QApplication::activeModalWidget());
        if (!dialog) return;
        if (dialog->UpdateButton()->isVisible() && dialog->UpdateButton()->isEnabled() && dialog->Expanded())
            dialog->UpdateButton()->click();
        else if (dialog->OkButton()->isVisible() && dialog->Expanded())
            dialog->OkButton()->click();
    });
    clicker.start(50);
    vantrel::QtSettingsStore settings;
    std::filesystem::path downloaded;
    if (!vantrel::RunUpdateDialog(settings, paths, nullptr, downloaded)) {
        std::puts("not accepted");
        return 1;
    }
    std::puts("accepted");
    return vantrel::HandOffUpdate(paths, downloaded) ? 0 : 1;
}
