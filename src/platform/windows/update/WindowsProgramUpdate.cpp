/*
 * Connects the update flow to Windows. RunUpdateCommand runs the command-line update over
 * WinHttpUpdateTransport and hands the download to the updater copy. RunInstallUpdate is what that
 * copy runs: it waits for the program to end, replaces the program file after verification, cleans
 * up and restarts the program. RemoveLeftoverUpdater deletes the copy at the next start.
 * StartupUpdateCheck asks about a newer release on a detached thread that shares a Shared block
 * with its owner.
 */
#include "platform/windows/update/WindowsProgramUpdate.h"

#include <windows.h>
// The core's string table, not the resource call of that name.
#undef LoadString

#include <chrono>
#include <cstdio>
#include <mutex>

#include "core/app/VersionInfo.h"
#include "core/base/PathText.h"
#include "core/contract/AppSettings.h"
#include "core/files/FileReplace.h"
#include "core/update/UpdateCommand.h"
#include "core/update/UpdateSettings.h"
#include "core/update/UpdateTexts.h"
#include "platform/windows/NotifyIcon.h"
#include "platform/windows/RegistrySettingsStore.h"
#include "platform/windows/WideText.h"
#include "platform/windows/WindowsFileLog.h"
#include "platform/windows/update/UpdaterHandOff.h"
#include "platform/windows/update/WinHttpUpdateTransport.h"

namespace vantrel::windows_platform {
namespace {

// How long the updater waits for the old program to end before giving up without changing
// anything.
constexpr auto kProgramEndLimit = std::chrono::seconds(60);

bool HandOff(const std::filesystem::path& downloaded, const std::function<void(const std::string&)>& report) {
    std::string error;
    if (HandOffToUpdater(ThisProgramPath(), ::GetCurrentProcessId(), downloaded, error)) return true;
    report(error);
    return false;
}

}  // namespace

int RunUpdateCommand(SettingsStore& settings, bool yes) {
    WinHttpUpdateTransport transport;
    UpdateSettings update(settings);
    UpdateSession session(transport, update.InformationAddress(), update.PublicKey(),
                          VersionInfo::OfThisBuild().Value());
    UpdateCommand command(session);
    command.language = AppSettings(settings).UiLanguage();
    command.yes = yes;
    // Each printed line is flushed, so it shows at once even when stdout is a pipe.
    command.print = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
    auto log = [](const std::string& line) { std::fprintf(stderr, "vantrel: update: %s\n", line.c_str()); };
    command.log = log;
    // A failed hand-off is reported through the same stderr log.
    command.handOff = [log](const std::filesystem::path& downloaded) { return HandOff(downloaded, log); };
    return command.Run();
}

int RunInstallUpdate(const std::vector<std::wstring>& args) {
    WindowsFileLog file(WindowsFileLog::DefaultPath());
    Logger log(file, "update");
    unsigned long pid = 0;
    // The three values are the pid, the downloaded file and the program path; the pid text must be
    // one to ten decimal digits.
    if (args.size() != 3 || args[0].empty() || args[0].size() > 10 ||
        args[0].find_first_not_of(L"0123456789") != std::wstring::npos) {
        log.Error("the updater was started without its arguments");
        return 2;
    }
    pid = std::stoul(args[0]);
    const std::filesystem::path downloaded(args[1]);
    const std::filesystem::path program(args[2]);
    // The file cannot be swapped while the program runs, so after the limit nothing is touched and
    // the program is not restarted.
    if (!WaitForProcessEnd(pid, kProgramEndLimit)) {
        log.Error("the program is still running; nothing was changed");
        return 1;
    }
    bool installed = false;
    // The release information is read from a file beside the download, whose path comes from
    // UpdateInfoPathFor.
    std::optional<std::string> text = ReadFileIfPresent(UpdateInfoPathFor(downloaded));
    std::optional<UpdateInfo> info = text ? ParseUpdateInfo(*text) : std::nullopt;
    RegistrySettingsStore settings;
    std::optional<ReleaseKey> key = UpdateSettings(settings).PublicKey();
    if (!info) {
        log.Error("no release information beside " + Utf8FromPath(downloaded));
    } else if (!key) {
        log.Error("the setting UpdatePublicKey is not a base64 Ed25519 public key");
    } else {
        std::string error;
        // Verification runs on the copy beside the program after it is written, so the file that
        // is checked is the file that gets moved into place.
        installed = ReplaceProgramFile(
            downloaded, program,
            [&](const std::filesystem::path& copy) {
                UpdateVerdict verdict = VerifyUpdateFile(copy, *info, *key);
                if (verdict != UpdateVerdict::Good) log.Error(VerdictText(verdict));
                return verdict == UpdateVerdict::Good;
            },
            error);
        if (installed)
            log.Info("installed release " + info->version + " as " + Utf8FromPath(program));
        else
            log.Error(error);
    }
    std::error_code ec;
    // The download, its information file and the folder are removed whether or not the install
    // worked, with errors ignored.
    std::filesystem::remove(downloaded, ec);
    std::filesystem::remove(UpdateInfoPathFor(downloaded), ec);
    std::filesystem::remove(downloaded.parent_path(), ec);  // the private download folder, once empty
    // The program comes back either way; "skip" keeps it from offering a refused file again at once.
    std::string error;
    // Returns 1 when the restart fails, even if the file was installed.
    if (!StartProgram(program, {L"skip"}, error)) {
        log.Error(error);
        return 1;
    }
    return installed ? 0 : 1;
}

std::thread RemoveLeftoverUpdater(const std::filesystem::path& program) {
    // The updater path is worked out now and captured; the half-second pause lets an updater that
    // is still ending release its file before it is unhidden and deleted.
    return std::thread([updater = UpdaterPathFor(program)] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ::SetFileAttributesW(updater.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(updater.c_str());  // a missing file is not an error
    });
}

// What the check's thread shares with its owner; the owner clears the callbacks when it goes.
struct StartupUpdateCheck::Shared {
    std::mutex mutex;
    Report log;
    Accepted accepted;
    // Lets the destructor post WM_QUIT to the check's thread; it stays 0 until that thread stores
    // its id.
    DWORD threadId = 0;

    void Log(const std::string& line) {
        std::lock_guard lock(mutex);
        if (log) log(line);
    }
    // The destructor clears accepted, so it also serves as the flag that the owner is alive.
    bool Alive() {
        std::lock_guard lock(mutex);
        return static_cast<bool>(accepted);
    }
};

StartupUpdateCheck::StartupUpdateCheck(const SettingsStore& settings, Language language, Report log,
                                       Accepted accepted)
    : shared_(std::make_shared<Shared>()) {
    shared_->log = std::move(log);
    shared_->accepted = std::move(accepted);
    UpdateSettings update(settings);
    // The thread holds its own reference to Shared, so the block outlives the StartupUpdateCheck;
    // the address and key are copied in while the settings still exist.
    std::thread([shared = shared_, address = update.InformationAddress(), key = update.PublicKey(), language] {
        {
            std::lock_guard lock(shared->mutex);
            shared->threadId = ::GetCurrentThreadId();
        }
        using namespace update_text;
        WinHttpUpdateTransport transport;
        UpdateSession session(transport, address, key, VersionInfo::OfThisBuild().Value());
        if (!session.Fetch()) {
            shared->Log(Text(kConnectFailed, language) + " " + session.Error());
            return;
        }
        if (!session.IsNewer()) {
            shared->Log(Text(kLatestVersion, language));
            return;
        }
        const std::wstring caption = Widen(Text(kCaption, language));
        const std::wstring question = Widen(WithVersion(kNewVersionFound, language, session.Info().version));
        // The question is asked only while the owner is alive, and any result other than IDYES
        // ends the check.
        if (!shared->Alive() || ::MessageBoxW(nullptr, question.c_str(), caption.c_str(),
                                              MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) != IDYES)
            return;
        if (!session.Download(nullptr)) {
            shared->Log(Text(kDownloadFailed, language) + " " + session.Error());
            if (shared->Alive())
                ::MessageBoxW(nullptr, Widen(Text(kDownloadFailed, language)).c_str(), caption.c_str(),
                              MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
            return;
        }
        shared->Log(Text(kDownloadComplete, language) + " " + Utf8FromPath(session.DownloadedPath()));
        // The lock is held across the accepted call, so the destructor cannot clear it partway
        // through; once the owner is gone, the download is discarded instead.
        std::lock_guard lock(shared->mutex);
        if (shared->accepted)
            shared->accepted(session.DownloadedPath());
        else
            session.DiscardDownload();
    }).detach();
}

StartupUpdateCheck::~StartupUpdateCheck() {
    std::lock_guard lock(shared_->mutex);
    // Cleared under the mutex, so a thread still running afterwards finds no callbacks and
    // discards its download.
    shared_->log = nullptr;
    shared_->accepted = nullptr;
    // A question still open goes away with the program.
    if (shared_->threadId != 0) ::PostThreadMessageW(shared_->threadId, WM_QUIT, 0, 0);
}

}  // namespace vantrel::windows_platform
