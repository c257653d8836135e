/*
 * Links the update code to two entry points. RunUpdateCommand runs a console check that prints to
 * stdout and logs to stderr. RunUpdateDialog lets the user check and download through a dialog.
 * Both use a curl transport and take the interface language from the settings. The console command
 * is given HandOffUpdate to call, while the dialog path returns the downloaded file to its caller
 * for the hand-off.
 */
#include "ui/ProgramUpdate.h"

#include <unistd.h>

#include <cstdio>

#include "core/contract/AppSettings.h"
#include "core/app/VersionInfo.h"
#include "core/update/UpdateCommand.h"
#include "core/update/UpdateSettings.h"
#include "platform/linux/CurlUpdateTransport.h"
#include "platform/linux/ProgramReplacement.h"
#include "platform/linux/UpdaterHandOff.h"
#include "ui/CDialogUpdate.h"

namespace vantrel {

namespace {
Language LanguageOf(SettingsStore& settings) {
    return AppSettings(settings).UiLanguage();
}
}  // namespace

int RunUpdateCommand(SettingsStore& settings, const ProgramPaths& paths, bool yes) {
    linux_platform::CurlUpdateTransport transport;
    UpdateSettings update(settings);
    UpdateSession session(transport, update.InformationAddress(), update.PublicKey(), VersionInfo::OfThisBuild().Value());
    UpdateCommand command(session);
    command.language = LanguageOf(settings);
    command.yes = yes;
    command.canReplaceProgram = linux_platform::CanReplaceProgram(paths.program);
    command.print = [](const std::string& line) {
        // Each line is flushed at once, so a reader on the other end of a pipe sees it as soon as
        // it is printed.
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
    command.log = [](const std::string& line) { std::fprintf(stderr, "vantrel: update: %s\n", line.c_str()); };
    command.handOff = [&paths](const std::filesystem::path& downloaded) { return HandOffUpdate(paths, downloaded); };
    return command.Run();
}

bool RunUpdateDialog(SettingsStore& settings, const ProgramPaths& paths, QWidget* parent,
                     std::filesystem::path& downloadedPath) {
    linux_platform::CurlUpdateTransport transport;
    CDialogUpdate::Setup setup;
    setup.transport = &transport;
    setup.settings = &settings;
    setup.programVersion = VersionInfo::OfThisBuild().Value();
    setup.canReplaceProgram = linux_platform::CanReplaceProgram(paths.program);
    setup.language = LanguageOf(settings);
    CDialogUpdate dialog(setup, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    downloadedPath = dialog.DownloadedPath();
    // An accepted dialog that leaves no downloaded file still returns false, meaning there is
    // nothing to hand off.
    return !downloadedPath.empty();
}

bool HandOffUpdate(const ProgramPaths& paths, const std::filesystem::path& downloadedPath) {
    std::string error;
    // The updater receives this process's id along with the downloaded file and the program path;
    // error is only read when the hand-off fails.
    if (linux_platform::HandOffToUpdater(paths.UpdaterSource(), paths.updater, static_cast<int>(::getpid()),
                                         downloadedPath.string(), paths.program, error))
        return true;
    std::fprintf(stderr, "vantrel: update: %s\n", error.c_str());
    return false;
}

}  // namespace vantrel
