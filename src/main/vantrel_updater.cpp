// Installs a downloaded program file once the program has ended, then starts the program again.
// Command line (as the program's hand-off builds it): <updater path> <pid> <downloaded file> <program path>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/update/UpdateInfo.h"
#include "core/update/UpdateSession.h"
#include "core/update/UpdateSettings.h"
#include "core/update/UpdateVerifier.h"
#include "platform/linux/ProgramReplacement.h"
#include "platform/qt/QtSettingsStore.h"

namespace {

constexpr auto kProgramEndLimit = std::chrono::seconds(60);

void Report(const std::string& text) { std::fprintf(stderr, "vantrel-updater: %s\n", text.c_str()); }

bool ParsePid(const char* text, int& pid) {
    long value = 0;
    if (!*text) return false;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
        if (value > 1 << 30) return false;
    }
    pid = static_cast<int>(value);
    return pid > 0;
}

// Checks the downloaded file again, against the information kept beside it and the key the
// program's settings name, and installs it. The file and its information go either way.
bool Install(const std::string& downloaded, const std::string& program) {
    namespace fs = std::filesystem;
    std::ifstream in(vantrel::UpdateInfoPathFor(downloaded), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::optional<vantrel::UpdateInfo> info = vantrel::ParseUpdateInfo(text.str());
    vantrel::QtSettingsStore settings;
    std::optional<vantrel::ReleaseKey> key = vantrel::UpdateSettings(settings).PublicKey();
    bool installed = false;
    if (!in || !info) {
        Report("no release information beside " + downloaded);
    } else if (!key) {
        Report("the setting UpdatePublicKey is not a base64 Ed25519 public key");
    } else {
        std::string error;
        installed = vantrel::linux_platform::ReplaceProgramFile(
            downloaded, program,
            [&](const std::string& copy) {
                vantrel::UpdateVerdict verdict = vantrel::VerifyUpdateFile(copy, *info, *key);
                if (verdict != vantrel::UpdateVerdict::Good) Report(vantrel::VerdictText(verdict));
                return verdict == vantrel::UpdateVerdict::Good;
            },
            error);
        if (!installed) Report(error);
    }
    std::error_code ec;
    fs::remove(downloaded, ec);
    fs::remove(vantrel::UpdateInfoPathFor(downloaded), ec);
    fs::remove(fs::path(downloaded).parent_path(), ec);  // the private download folder, once empty
    return installed;
}

}  // namespace

int main(int argc, char** argv) {
    int pid = 0;
    if (argc != 4 || !ParsePid(argv[1], pid)) {
        std::fputs("usage: vantrel-updater PID DOWNLOADED-FILE PROGRAM\n", stderr);
        return 2;
    }
    const std::string downloaded = argv[2];
    const std::string program = argv[3];
    if (!vantrel::linux_platform::WaitForProcessEnd(pid, kProgramEndLimit)) {
        Report("the program is still running; nothing was changed");
        return 1;
    }
    bool installed = Install(downloaded, program);
    // The program comes back either way, new or unchanged; "skip" shows the change history and
    // skips the start-up check, so a refused file is not offered again at once.
    std::string error;
    if (!vantrel::linux_platform::StartDetached(program, {"skip"}, error)) {
        Report(error);
        return 1;
    }
    return installed ? 0 : 1;
}
