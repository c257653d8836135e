/*
 * Walks an UpdateSession through fetch, version check, download and hand-off for the command line,
 * printing a status line for each step and mapping the outcome to an exit status.
 */
#include "core/update/UpdateCommand.h"

#include "core/update/UpdateTexts.h"

namespace vantrel {

int UpdateCommand::Run() {
    using namespace update_text;
    auto say = [this](StringId id) { print(Text(id, language)); };
    // A reason is logged only when a log callback is set and the text is nonempty; the user sees
    // only the say lines.
    auto why = [this](const std::string& text) {
        if (log && !text.empty()) log(text);
    };
    say(kChecking3);
    if (!session.Fetch()) {
        why(session.Error());
        say(kConnectFailed);
        return kFailed;
    }
    say(kReadInformation);
    if (session.Info().version.empty()) {
        why("the update information names no version");
        return kFailed;
    }
    say(kCompareVersion);
    if (!session.IsNewer()) {
        say(kLatestVersion);
        return kCurrentOrHandedOff;
    }
    const std::string& version = session.Info().version;
    if (!canReplaceProgram) {
        print(WithVersion(kUpdateThroughPackageManager, language, version));
        // With yes, the install that was asked for cannot happen, so this is a failure; without it
        // the run only reports that a newer version exists.
        return yes ? kFailed : kNewerAvailable;
    }
    print(WithVersion(kNewVersionFound, language, version));
    // Without yes the run stops after reporting, before anything is downloaded.
    if (!yes) return kNewerAvailable;
    if (!session.Download(nullptr)) {
        why(session.Error());
        say(kDownloadFailed);
        return kFailed;
    }
    say(kDownloadComplete);
    // A missing or failing hand-off deletes the verified file and its information file, so nothing
    // is left behind.
    if (!handOff || !handOff(session.DownloadedPath())) {
        session.DiscardDownload();
        return kFailed;
    }
    say(kUpdateComplete);
    return kCurrentOrHandedOff;
}

}  // namespace vantrel
