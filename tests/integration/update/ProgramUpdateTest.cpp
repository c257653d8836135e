/*
 * Integration tests that run a copy of the built program and its updater against a loopback HTTP
 * server inside a private network, following the whole update path. The program's --check-update
 * reads the information file, compares versions, downloads and verifies the signed file, then
 * hands off to the updater. The updater waits for the program to end, replaces it and starts the
 * new one. Each test gets a scratch folder holding both copies and a settings file that points the
 * update URL and key at the fixture's server and signer, and Offer must run before a check. A
 * second group, built only with the signing tool, checks that the tool's keys and information
 * files verify with the program's own routines.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "ChildProcess.h"
#include "LoopbackHttpServer.h"
#include "PrivateNetwork.h"
#include "ProgramEnvironment.h"
#include "ReleaseSigning.h"
#include "TestSupport.h"
#include "core/app/VersionInfo.h"
#include "core/update/PackedVersion.h"
#include "core/update/UpdateSession.h"

#if defined(VANTREL_PROGRAM) && defined(VANTREL_UPDATER)

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace vantrel::test {
namespace {

// The path of the information file that the checks fetch; the exit status test overwrites it with
// text that Offer would never produce.
constexpr const char* kInfoPath = "/mobile/Vantrelx64.txt";

// A stand-in for a program build: a script that records how it was started. The whole update
// runs with a copy of the real program and its real updater; the release they install is this
// stand-in, so the restart can be seen without building a second program of another version.
std::string StandIn(const fs::path& marker, const std::string& name) {
    // The script appends its name and its arguments to the marker, so the tests' "new skip\n"
    // shows that the installed program ran with the single argument "skip"; the single quotes keep
    // a path containing spaces in one piece.
    return "#!/bin/sh\necho \"" + name + " $*\" >> '" + marker.string() + "'\n";
}

// Polls every 20 ms until the file exists with some content or the limit passes, so a file that
// exists but has not yet been written is not read as the result.
bool WaitForFile(const fs::path& path, std::chrono::milliseconds limit) {
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
        if (fs::exists(path) && fs::file_size(path) > 0) return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

void WriteFile(const fs::path& path, const std::string& bytes, fs::perms mode) {
    // The temporary stream is closed at the end of this statement, before the mode is set, so a
    // read-only mode never blocks the write.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    fs::permissions(path, mode);
}

struct ProgramUpdate : ::testing::Test {
    TempDir scratch;
    // Created in SetUp only after the private network is entered, so a skipped test never builds a
    // server.
    std::unique_ptr<LoopbackHttpServer> server;
    // Signs every offered release, and its public key goes into the settings file, so the program
    // accepts only files signed with this key.
    ReleaseSigner maker;
    fs::path app, program, marker, downloads;
    // The program's bytes before any update; tests compare against them to show that nothing was
    // installed.
    std::string original;

    void SetUp() override {
        std::string why;
        // Without a private network the loopback server cannot be isolated, so the test is skipped
        // and the reason is printed.
        if (!EnterPrivateNetwork(&why)) GTEST_SKIP() << why;
        server = std::make_unique<LoopbackHttpServer>();
        app = scratch.path() / "my apps";  // a folder with a space in its name
        // Env sets TMPDIR to this folder, so the program's download folders land here and the
        // tests can check that they are removed.
        downloads = scratch.path() / "tmp";
        fs::create_directories(app);
        fs::create_directories(downloads);
        program = app / "vantrel";
        marker = scratch.path() / "started";
        fs::copy_file(VANTREL_PROGRAM, program);
        fs::copy_file(VANTREL_UPDATER, app / "vantrel-updater");
        // A mode other than the usual default, so the check after an update shows that the
        // replacement keeps the mode of the file it replaced.
        fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);  // 0750
        original = ReadFileBytes(program);
        fs::create_directories(scratch.path() / "config" / "Morvane");
        // Env passes the scratch folder to ProgramEnvironment; this settings file points UpdateURL
        // at the server and UpdatePublicKey at maker's key.
        std::ofstream(scratch.path() / "config" / "Morvane" / "Vantrel.conf")
            << "[Settings]\nUpdateURL=" << server->Url() << "\nUpdatePublicKey=" << maker.PublicKeyBase64() << "\n";
    }

    std::map<std::string, std::string> Env() const {
        auto env = ProgramEnvironment(scratch.path(), scratch.path());
        env["TMPDIR"] = downloads.string();
        return env;
    }

    // The server offers a release of these bytes; served differs from signed when tampered.
    void Offer(const std::string& version, const std::string& signedBytes, const std::string& servedBytes) {
        // The information is signed over signedBytes and names the server's /Vantrel.bin, so the
        // program downloads servedBytes and must reject them whenever they differ.
        server->Serve(kInfoPath, {FormatUpdateInfo(maker.InfoFor(signedBytes, version, server->Url() + "/Vantrel.bin"))});
        server->Serve("/Vantrel.bin", {servedBytes});
    }

    // The download folders the program makes are all gone (the toolkit may keep files of its own there).
    bool NoDownloadLeft() const {
        // rfind with position 0 is a prefix test: only names starting with "vantrel-update-"
        // count, and other files are ignored.
        for (auto& e : fs::directory_iterator(downloads))
            if (e.path().filename().string().rfind("vantrel-update-", 0) == 0) return false;
        return true;
    }

    // One more than this build's packed version, so it always compares as newer.
    static std::string Newer() { return FormatPackedVersion(VersionInfo::OfThisBuild().Value() + 1); }

    // Returns the child's exit status, or -1 if it has not ended within 20 s; the printed lines go
    // to lines when that is not null.
    int RunCheck(std::vector<std::string> extra, std::vector<std::string>* lines) {
        std::vector<std::string> argv = {program.string(), "--check-update"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        ChildProcess p(argv, Env());
        // Reads until ReadLine yields nothing, meaning the output has ended or a line took longer
        // than 20 s.
        while (p.ReadLine(20s)) {}
        if (lines) *lines = p.Lines();
        return p.Wait(20s).value_or(-1);
    }
};

TEST_F(ProgramUpdate, CheckUpdateYesReplacesTheProgramAndStartsTheNewOne) {
    const std::string release = StandIn(marker, "new");
    Offer(Newer(), release, release);
    std::vector<std::string> lines;
    EXPECT_EQ(RunCheck({"--yes"}, &lines), 0);
    std::vector<std::string> expected = {"Check update server...", "Read update information.", "Compare lastest version.",
                                         "New version [" + Newer() + "] found. Update now?", "Download complete.",
                                         "Update complete."};
    EXPECT_EQ(lines, expected);

    ASSERT_TRUE(WaitForFile(marker, 20s)) << "the new program was not started";
    // The marker holds one line, so the new program was started exactly once, by the updater's
    // hand-off, with "skip".
    EXPECT_EQ(ReadFileBytes(marker), "new skip\n");
    EXPECT_EQ(ReadFileBytes(program), release);
    // The replacement keeps the 0750 mode set in SetUp.
    EXPECT_EQ(fs::status(program).permissions(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    // Beside the program only the hidden updater copy is left (its next start deletes it), and
    // the download folder is gone.
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(app)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // Sorting makes the comparison independent of the order in which the directory is listed.
    EXPECT_EQ(names, (std::vector<std::string>{".vantrel-updater", "vantrel", "vantrel-updater"}));
    EXPECT_TRUE(fs::is_empty(downloads));
}

#ifdef VANTREL_DIALOG_DRIVER
// The same road from the update dialog: "Update", then "Ok", then the hand-off at exit.
TEST_F(ProgramUpdate, TheDialogReplacesTheProgramAndStartsTheNewOne) {
    const std::string release = StandIn(marker, "new");
    Offer(Newer(), release, release);
    auto env = Env();
    env["QT_QPA_PLATFORM"] = "offscreen";
    ChildProcess driver({VANTREL_DIALOG_DRIVER, program.string()}, env);
    // The driver is expected to print "accepted" within 30 s once it has pressed through the
    // dialog.
    EXPECT_TRUE(driver.WaitForLine("accepted", 30s));
    EXPECT_EQ(driver.Wait(20s), 0);
    ASSERT_TRUE(WaitForFile(marker, 20s)) << "the new program was not started";
    EXPECT_EQ(ReadFileBytes(marker), "new skip\n");
    EXPECT_EQ(ReadFileBytes(program), release);
    EXPECT_TRUE(NoDownloadLeft());
}

TEST_F(ProgramUpdate, TheDialogNeverHandsOnATamperedDownload) {
    const std::string release = StandIn(marker, "new");
    std::string tampered = release;
    // Replacing "new" with "bad" keeps the length the same, so the size check passes and only the
    // signature can reject the file.
    tampered.replace(tampered.find("new"), 3, "bad");
    Offer(Newer(), release, tampered);
    auto env = Env();
    env["QT_QPA_PLATFORM"] = "offscreen";
    ChildProcess driver({VANTREL_DIALOG_DRIVER, program.string()}, env);
    EXPECT_TRUE(driver.WaitForLine("not accepted", 30s));
    // The driver exits with 1 after reporting "not accepted".
    EXPECT_EQ(driver.Wait(20s), 1);
    EXPECT_EQ(ReadFileBytes(program), original);
    EXPECT_FALSE(fs::exists(app / ".vantrel-updater"));
    EXPECT_TRUE(NoDownloadLeft());
}
#endif

TEST_F(ProgramUpdate, ATamperedOrTruncatedDownloadIsNeverInstalled) {
    const std::string release = StandIn(marker, "new");
    std::string tampered = release;
    tampered.replace(tampered.find("new"), 3, "bad");
    struct Case {
        const char* what;
        std::string served;
    } cases[] = {{"tampered", tampered}, {"truncated", release.substr(0, release.size() / 2)}};
    for (const Case& c : cases) {
        Offer(Newer(), release, c.served);
        std::vector<std::string> lines;
        EXPECT_EQ(RunCheck({"--yes"}, &lines), 1) << c.what;
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "Download failed.") << c.what;
        EXPECT_EQ(ReadFileBytes(program), original) << c.what;
        // The hidden updater copy is made only at the hand-off, so its absence shows that no
        // hand-off happened.
        EXPECT_FALSE(fs::exists(app / ".vantrel-updater")) << c.what << ": no updater was started";
        EXPECT_TRUE(fs::is_empty(downloads)) << c.what;
    }
    // Gives a program that should not have started time to write the marker before its absence is
    // checked.
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(ProgramUpdate, ExitStatusTellsScriptsWhatWasFound) {
    const std::string release = StandIn(marker, "new");
    const uint32_t current = VersionInfo::OfThisBuild().Value();
    struct Case {
        const char* what;
        std::string version;
        int status;
        const char* lastLine;
    } cases[] = {
        {"same version", FormatPackedVersion(current), 0, "The latest version."},
        {"older version", FormatPackedVersion(current - 1), 0, "The latest version."},
        {"newer version, no --yes", Newer(), 3, nullptr},
    };
    for (const Case& c : cases) {
        Offer(c.version, release, release);
        std::vector<std::string> lines;
        EXPECT_EQ(RunCheck({}, &lines), c.status) << c.what;
        ASSERT_FALSE(lines.empty()) << c.what;
        // A null lastLine means the run should stop at the question, since without --yes nothing
        // is answered.
        EXPECT_EQ(lines.back(), c.lastLine ? c.lastLine : "New version [" + Newer() + "] found. Update now?") << c.what;
    }
    // Counted across all three cases: no case fetched the binary.
    EXPECT_EQ(server->RequestCount("/Vantrel.bin"), 0) << "nothing is downloaded without --yes";
    EXPECT_EQ(ReadFileBytes(program), original);

    server->Serve(kInfoPath, {"date: d\nname: n\nsize: 1\nversion: 9.9.9.9"});  // no last line feed
    std::vector<std::string> lines;
    // Information the program does not accept ends the run with status 1 and "Connect failed."
    // right after the first line, before any version comparison.
    EXPECT_EQ(RunCheck({"--yes"}, &lines), 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"Check update server...", "Connect failed."}));
}

TEST_F(ProgramUpdate, PackageManagedProgramIsNotDownloaded) {
    // Root ignores the folder's mode, so the unwritable folder that this test depends on cannot be
    // made.
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any folder";
    const std::string release = StandIn(marker, "new");
    Offer(Newer(), release, release);
    // Read and execute only: the program cannot write beside itself, which it treats as a
    // package-managed install.
    fs::permissions(app, fs::perms::owner_read | fs::perms::owner_exec);
    std::vector<std::string> lines;
    int status = RunCheck({"--yes"}, &lines);
    // Restored before any assertion can return, so the scratch folder can still be removed when
    // the test ends.
    fs::permissions(app, fs::perms::owner_all);
    EXPECT_EQ(status, 1);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("package manager"), std::string::npos) << lines.back();
    EXPECT_EQ(server->RequestCount("/Vantrel.bin"), 0);
}

TEST_F(ProgramUpdate, TheNextStartRemovesALeftoverUpdater) {
    // A hidden updater copy left from an earlier update.
    WriteFile(app / ".vantrel-updater", "left over", fs::perms::owner_all);
    // Even a start that only prints the version is expected to remove the leftover.
    ChildProcess p({program.string(), "--version"}, Env());
    EXPECT_EQ(p.Wait(20s), 0);
    EXPECT_FALSE(fs::exists(app / ".vantrel-updater"));
}

// The updater on its own, as the hand-off starts it: it waits for the program's process,
// checks the file again and restarts the program whether or not it installed anything.
struct Updater : ProgramUpdate {
    // The downloaded file the updater is given; Prepare sets it.
    fs::path download;
    // Turns the program into a script that writes "old", so the restart shows which version came
    // back; the information file sits at UpdateInfoPathFor(download) and is signed over
    // signedBytes.
    void Prepare(const std::string& signedBytes, const std::string& fileBytes) {
        WriteFile(program, StandIn(marker, "old"), fs::perms::owner_all);
        fs::create_directories(downloads / "d");
        download = downloads / "d" / "Vantrel.bin";
        WriteFile(download, fileBytes, fs::perms::owner_read | fs::perms::owner_write);
        std::ofstream(UpdateInfoPathFor(download.string()))
            << FormatUpdateInfo(maker.InfoFor(signedBytes, Newer(), "https://u.example/Vantrel.bin"));
    }
};

TEST_F(Updater, WaitsForTheProgramToEndBeforeReplacingIt) {
    const std::string release = StandIn(marker, "new");
    Prepare(release, release);
    // A sleeping process plays the running program; the updater receives its pid and must wait for
    // it.
    ChildProcess running({"/bin/sleep", "30"});
    // The updater's arguments are the pid to wait for, the downloaded file and the program to
    // replace.
    ChildProcess updater({VANTREL_UPDATER, std::to_string(running.Pid()), download.string(), program.string()}, Env());
    // For 700 ms the updater must not touch the program while that process is alive.
    std::this_thread::sleep_for(700ms);
    EXPECT_NE(ReadFileBytes(program), release) << "replaced while the program still ran";
    EXPECT_FALSE(fs::exists(marker));
    // Ending the process lets the updater go on with the replacement.
    running.Signal(SIGKILL);
    running.Wait(5s);
    EXPECT_EQ(updater.Wait(20s), 0);
    ASSERT_TRUE(WaitForFile(marker, 20s));
    EXPECT_EQ(ReadFileBytes(marker), "new skip\n");
    EXPECT_EQ(ReadFileBytes(program), release);
    // After installing, both the download and its information file are removed.
    EXPECT_FALSE(fs::exists(download));
    EXPECT_FALSE(fs::exists(UpdateInfoPathFor(download.string())));
}

TEST_F(Updater, AFileChangedAfterTheDownloadIsRefusedAndTheOldProgramComesBack) {
    const std::string release = StandIn(marker, "new");
    std::string changed = release;
    changed.replace(changed.find("new"), 3, "bad");
    Prepare(release, changed);
    const std::string before = ReadFileBytes(program);
    // The pid given is far above any pid Linux assigns, so the updater has no live process to wait
    // for and checks the file at once.
    ChildProcess updater({VANTREL_UPDATER, "999999999", download.string(), program.string()}, Env());
    EXPECT_EQ(updater.Wait(20s), 1);
    ASSERT_TRUE(WaitForFile(marker, 20s));
    // The refused update still restarts the program, and "old" shows that the previous version is
    // the one that ran.
    EXPECT_EQ(ReadFileBytes(marker), "old skip\n");
    EXPECT_EQ(ReadFileBytes(program), before);
    EXPECT_FALSE(fs::exists(download));
    // No temporary copy named with ".vantrel.update-" may remain beside the program.
    for (auto& e : fs::directory_iterator(app))
        EXPECT_EQ(e.path().filename().string().find(".vantrel.update-"), std::string::npos) << "temporary copy left";
}

}  // namespace
}  // namespace vantrel::test

#endif

// The maker's tool: its information file is what the program accepts.
#ifdef VANTREL_SIGN_RELEASE
namespace vantrel::test {
namespace {

// Collects the tool's output as newline-joined lines with 10 s allowed per line, and stores -1 as
// the status if the tool has not ended within 10 s.
std::string RunTool(const std::vector<std::string>& argv, int* status) {
    // libgcrypt keeps its entropy collector's buffer for the whole run, pointed at only from its
    // secure memory, which the leak checker does not read.
    ChildProcess p(argv, {{"LSAN_OPTIONS", "suppressions=" VANTREL_SOURCE_DIR "/tests/lsan.supp"}});
    std::string out;
    while (auto line = p.ReadLine(std::chrono::seconds(10))) out += *line + "\n";
    *status = p.Wait(std::chrono::seconds(10)).value_or(-1);
    return out;
}

TEST(SignRelease, KeygenAndSignMakeAnInformationFileThatVerifies) {
    TempDir dir;
    int status = -1;
    RunTool({VANTREL_SIGN_RELEASE, "keygen", (dir.path() / "keys").string()}, &status);
    ASSERT_EQ(status, 0);
    // The private key is readable and writable by its owner only.
    EXPECT_EQ(std::filesystem::status(dir.path() / "keys" / "release.key").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    RunTool({VANTREL_SIGN_RELEASE, "keygen", (dir.path() / "keys").string()}, &status);
    EXPECT_NE(status, 0) << "an existing key is never overwritten";

    std::string file = (dir.path() / "Vantrel.bin").string();
    std::ofstream(file, std::ios::binary) << "program bytes";
    std::string text = RunTool({VANTREL_SIGN_RELEASE, "sign", (dir.path() / "keys" / "release.key").string(), file,
                                "3.2.0.1", "https://u.example/Vantrel.bin"},
                               &status);
    ASSERT_EQ(status, 0);
    auto info = ParseUpdateInfo(text);
    ASSERT_TRUE(info) << text;
    EXPECT_EQ(info->name, "https://u.example/Vantrel.bin");
    EXPECT_EQ(info->version, "3.2.0.1");
    // 13 is the length of "program bytes": seven letters, one space and five more letters.
    EXPECT_EQ(info->size, 13);
    auto key = DecodeReleaseKey(ReadFileBytes(dir.path() / "keys" / "release.pub"));
    ASSERT_TRUE(key);
    // The public key written by keygen verifies the file against the tool's information.
    EXPECT_EQ(VerifyUpdateFile(file, *info, *key), UpdateVerdict::Good);

    // Each of these is refused with status 2: a version with three parts, a part of 256, and a
    // leading letter.
    for (const char* bad : {"3.2.0", "3.2.0.256", "v3.2.0.1"}) {
        RunTool({VANTREL_SIGN_RELEASE, "sign", (dir.path() / "keys" / "release.key").string(), file, bad, "https://u"},
                &status);
        EXPECT_EQ(status, 2) << bad;
    }
}

// A key file the tool made before it moved from libsodium to libgcrypt signs as it did then:
// Ed25519 signatures depend only on the key and the text, so the line is the very one it printed.
TEST(SignRelease, AKeyFromTheEarlierToolSignsAsItDid) {
    TempDir dir;
    const std::string keyFile = (dir.path() / "release.key").string();
    std::ofstream(keyFile) << "g6nsZcortyMbQYN4JSLlfBNa9Sg/zBqNhRk+o2/Gemlh/nsS3d4qgZ0Y0d5Qc4OiMQ3jZplYXd/ix0UGJVgtTA==\n";
    const std::string file = (dir.path() / "prog.bin").string();
    // The signed text includes these file bytes, so the expected signature holds only for exactly
    // this content.
    std::ofstream(file, std::ios::binary) << "MZ old program, signed before";
    int status = -1;
    std::string text = RunTool({VANTREL_SIGN_RELEASE, "sign", keyFile, file, "3.1.0.7", "https://u.example/Vantrel.exe"},
                               &status);
    ASSERT_EQ(status, 0);
    auto info = ParseUpdateInfo(text);
    ASSERT_TRUE(info) << text;
    // Compared byte for byte with the fixed line, so any change in key decoding or signing shows
    // up here.
    EXPECT_EQ(info->signature,
              "mj397YLI1pWCEPJLdjBLsFfa/S4kJyF3mwqOuD3mOVI2TvtS6Be1Qrg/MiG1Z/JWelN9ueLJG/DNnugtKgrbBQ==");
}

}  // namespace
}  // namespace vantrel::test
#endif
