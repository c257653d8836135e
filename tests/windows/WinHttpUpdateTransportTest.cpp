// The update check's WinHTTP transport against a loopback HTTP server in the test process, with
// the download folder below a %TMP% named with letters beyond ASCII.
#include "LoopbackHttpServer.h"
#include "ReleaseSigning.h"
#include "TestSupport.h"

#include "core/base/PathText.h"
#include "core/contract/AppSettings.h"
#include "core/update/UpdateSession.h"
#include "core/update/UpdateSettings.h"
#include "platform/windows/RegistrySettingsStore.h"
#include "platform/windows/update/UpdaterHandOff.h"
#include "platform/windows/WideText.h"
#include "platform/windows/update/WinHttpUpdateTransport.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace vantrel::windows_platform {
namespace {

namespace fs = std::filesystem;
using test::LoopbackHttpServer;
using L = LoopbackHttpServer::Length;

constexpr const char* kInfoPath = "/mobile/Vantrelx64.txt";

bool UnderWine() {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

// %TMP% points below a folder named "Müller 안녕" for the test's duration.
struct WinHttpUpdateTest : ::testing::Test {
    test::TempDir dir;
    fs::path tmp = dir.path() / fs::path(L"M\u00fcller \uc548\ub155");
    LoopbackHttpServer server;
    WinHttpUpdateTransport transport;
    std::wstring oldTmp;

    void SetUp() override {
        fs::create_directories(tmp);
        wchar_t old[MAX_PATH + 1] = {};
        if (::GetEnvironmentVariableW(L"TMP", old, MAX_PATH + 1) > 0) oldTmp = old;
        ::SetEnvironmentVariableW(L"TMP", tmp.c_str());
    }
    void TearDown() override { ::SetEnvironmentVariableW(L"TMP", oldTmp.empty() ? nullptr : oldTmp.c_str()); }
    int FilesLeft() const {
        int n = 0;
        for (auto& e : fs::recursive_directory_iterator(tmp)) n += e.is_regular_file() ? 1 : 0;
        return n;
    }
};

TEST_F(WinHttpUpdateTest, FetchReadsTheInformationFileAndRefusesBrokenOnes) {
    server.Serve(kInfoPath, {"date: 2026-12-01\r\nname: " + server.Url() + "/v.exe\r\nsize: 3\r\nversion: 1.0.0.9\r\n"
                             "sha256: ab\r\n" + std::string(8000, '#')});
    UpdateInfo info;
    std::string error;
    ASSERT_TRUE(transport.FetchUpdateInfo(server.Url() + kInfoPath, info, error)) << error;
    EXPECT_EQ(info.name, server.Url() + "/v.exe");
    EXPECT_EQ(info.size, 3);
    EXPECT_EQ(info.version, "1.0.0.9");
    EXPECT_EQ(info.sha256, "ab");

    struct Case {
        const char* what;
        LoopbackHttpServer::Response response;
    } cases[] = {
        {"last line without a line feed", {"date: d\nname: n\nsize: 1\nversion: 1.0.0.9"}},
        {"not found", {"date: d\nname: n\nsize: 1\nversion: 1.0.0.9\n", L::Exact, 0, 404}},
        {"an error page", {"<html>moved</html>\n\n\n\n"}},
    };
    for (const Case& c : cases) {
        server.Serve(kInfoPath, c.response);
        EXPECT_FALSE(transport.FetchUpdateInfo(server.Url() + kInfoPath, info, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // A server that takes the request and never answers: the fetch ends by itself.
    server.Serve(kInfoPath, {"", L::Exact, 0, 200, true});
    WinHttpUpdateTransport::Limits quick;
    quick.information = std::chrono::milliseconds(1500);
    WinHttpUpdateTransport impatient(quick);
    error.clear();
    EXPECT_FALSE(impatient.FetchUpdateInfo(server.Url() + kInfoPath, info, error));
    EXPECT_NE(error.find("timed out"), std::string::npos) << error;
}

TEST_F(WinHttpUpdateTest, OnlyHttpsLeavesTheMachine) {
    struct Case {
        const char* address;
        bool allowed;
    } cases[] = {
        {"https://update.example/mobile/Vantrelx64.txt", true},
        {"http://127.0.0.1:8080/x", true},
        {"http://localhost/x", true},
        {"http://update.example/x", false},
        {"http://127.0.0.1.evil.example/x", false},
        {"http://127.0.0.1@evil.example/x", false},  // a user name, not the host
        {"ftp://127.0.0.1/x", false},
        {"file:///C:/Windows/win.ini", false},
        {"not an address", false},
    };
    for (const Case& c : cases) EXPECT_EQ(WinHttpUpdateTransport::IsAllowedAddress(c.address), c.allowed) << c.address;
}

TEST_F(WinHttpUpdateTest, DownloadReportsProgressIntoAFolderOnlyThisUserCanOpen) {
    std::string program(300 * 1024 + 11, '\0');
    for (std::size_t i = 0; i < program.size(); ++i) program[i] = static_cast<char>(i * 7 % 253);
    server.Serve("/Vantrel.exe", {program});
    UpdateInfo info;
    info.name = server.Url() + "/Vantrel.exe";
    info.size = static_cast<int64_t>(program.size());
    int64_t lastDone = 0, lastTotal = 0;
    fs::path path;
    std::string error;
    ASSERT_TRUE(transport.DownloadUpdate(
        info,
        [&](int64_t total, int64_t done) {
            EXPECT_GT(done, lastDone);
            lastDone = done;
            lastTotal = total;
            return true;
        },
        path, error))
        << error;
    EXPECT_EQ(lastDone, info.size);
    EXPECT_EQ(lastTotal, info.size);
    EXPECT_EQ(path.filename(), "Vantrel.exe");
    EXPECT_TRUE(fs::equivalent(path.parent_path().parent_path(), tmp)) << path;
    EXPECT_EQ(test::ReadFileBytes(path), program);

    // The folder's access rules: protected from inheritance, one rule, for this user. Wine keeps no
    // rules on this file system: it turns them into the folder's Unix mode (0700 here) and reads
    // that back as rules for the owner and SYSTEM; nobody else is named either way.
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(::GetNamedSecurityInfoW(path.parent_path().c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                      nullptr, &dacl, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    wchar_t* text = nullptr;
    ASSERT_TRUE(::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                                      DACL_SECURITY_INFORMATION, &text, nullptr));
    std::wstring rules = text;
    ::LocalFree(text);
    ::LocalFree(descriptor);
    if (!UnderWine()) {
        EXPECT_EQ(rules.rfind(L"D:P", 0), 0u) << Narrow(rules);
        EXPECT_EQ(std::count(rules.begin(), rules.end(), L'('), 1) << Narrow(rules);
    }
    for (const wchar_t* others : {L";WD)", L";AU)", L";BU)", L";BG)", L";IU)"})
        EXPECT_EQ(rules.find(others), std::wstring::npos) << Narrow(rules);
    fs::remove_all(path.parent_path());
}

TEST_F(WinHttpUpdateTest, FailedDownloadsLeaveNoFile) {
    const std::string program = "0123456789";
    struct Case {
        const char* what;
        LoopbackHttpServer::Response response;
        int64_t announcedSize;
        bool stop = false;
    } cases[] = {
        {"cut short of its Content-Length", {program, L::Announced, 20}, 20},
        {"more bytes than announced", {program + program, L::None}, 10},
        {"Content-Length differs from the announced size", {program, L::Exact}, 11},
        {"no Content-Length", {program, L::None}, 10},
        {"not found", {"missing", L::Exact, 0, 404}, 7},
        {"stopped by the user", {program}, 10, true},
    };
    for (const Case& c : cases) {
        server.Serve("/Vantrel.exe", c.response);
        UpdateInfo info;
        info.name = server.Url() + "/Vantrel.exe";
        info.size = c.announcedSize;
        fs::path path;
        std::string error;
        DownloadProgress stop = [](int64_t, int64_t) { return false; };
        EXPECT_FALSE(transport.DownloadUpdate(info, c.stop ? stop : nullptr, path, error)) << c.what;
        EXPECT_TRUE(path.empty()) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_TRUE(fs::is_empty(tmp)) << c.what << ": " << FilesLeft() << " files left";
    }
}

// Through the session: WinHTTP, the SHA-256 and the Ed25519 signature (libgcrypt) together.
TEST_F(WinHttpUpdateTest, SessionKeepsOnlyAVerifiedDownload) {
    test::ReleaseSigner maker;
    const std::string program = "MZ the new program";
    std::string tampered = program;
    tampered[3] = 'T';
    const std::string address = server.Url() + "/Vantrel.exe";
    struct Case {
        const char* what;
        std::string served;
        bool kept;
    } cases[] = {{"as signed", program, true}, {"changed on the way", tampered, false}};
    for (const Case& c : cases) {
        server.Serve(kInfoPath, {FormatUpdateInfo(maker.InfoFor(program, "1.0.0.9", address))});
        server.Serve("/Vantrel.exe", {c.served});
        UpdateSession session(transport, server.Url() + kInfoPath, maker.Key(), 0x01000001);
        ASSERT_TRUE(session.Fetch()) << session.Error();
        ASSERT_TRUE(session.IsNewer());
        EXPECT_EQ(session.Download(nullptr), c.kept) << c.what << ": " << session.Error();
        if (c.kept) {
            EXPECT_EQ(test::ReadFileBytes(session.DownloadedPath()), program);
            EXPECT_TRUE(fs::exists(UpdateInfoPathFor(session.DownloadedPath())));
            session.DiscardDownload();
        }
        EXPECT_TRUE(fs::is_empty(tmp)) << c.what;
    }
}

// vantrel.exe --check-update --yes, installed under a non-ASCII folder: the verified release is
// handed to the updater copy, which replaces the program once it has ended and starts the new
// one with "skip". The release is a stand-in that writes down how it was started.
struct ProgramRun {
    DWORD exitCode = STILL_ACTIVE;
};

ProgramRun RunAndWait(const fs::path& program, const std::vector<std::wstring>& args) {
    std::vector<std::wstring> all{program.wstring()};
    all.insert(all.end(), args.begin(), args.end());
    std::wstring line = QuotedCommandLine(all);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ProgramRun run;
    if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        ADD_FAILURE() << "cannot start " << Narrow(program.wstring());
        return run;
    }
    if (::WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) ::GetExitCodeProcess(process.hProcess, &run.exitCode);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return run;
}

TEST_F(WinHttpUpdateTest, TheProgramReplacesItselfThroughItsUpdater) {
    const fs::path folder = dir.path() / fs::path(L"Programme J\u00fcrgen \uc548\ub155");
    fs::create_directories(folder);
    const fs::path program = folder / L"vantrel.exe";
    fs::copy_file(fs::path(VANTREL_PROGRAM), program);
    const std::string release = test::ReadFileBytes(fs::path(VANTREL_NEW_RELEASE));
    const std::string installed = test::ReadFileBytes(program);

    test::ReleaseSigner maker;
    test::ReleaseSigner stranger;
    RegistrySettingsStore settings;
    settings.WriteString(AppSettings::kSettings, UpdateSettings::kUpdateUrl, server.Url());
    settings.WriteString(AppSettings::kSettings, UpdateSettings::kUpdatePublicKey, maker.PublicKeyBase64());
    struct Forget {
        RegistrySettingsStore& s;
        ~Forget() {
            s.Remove(AppSettings::kSettings, UpdateSettings::kUpdateUrl);
            s.Remove(AppSettings::kSettings, UpdateSettings::kUpdatePublicKey);
        }
    } forget{settings};
    const std::string address = server.Url() + "/Vantrel.exe";
    server.Serve("/Vantrel.exe", {release});

    // Signed by someone else: refused before any hand-off, the program as it was.
    server.Serve(kInfoPath, {FormatUpdateInfo(stranger.InfoFor(release, "200.0.0.1", address))});
    EXPECT_EQ(RunAndWait(program, {L"--check-update", L"--yes"}).exitCode, 1u);
    EXPECT_EQ(test::ReadFileBytes(program), installed);
    EXPECT_FALSE(fs::exists(UpdaterPathFor(program)));
    EXPECT_TRUE(fs::is_empty(tmp));

    server.Serve(kInfoPath, {FormatUpdateInfo(maker.InfoFor(release, "200.0.0.1", address))});
    EXPECT_EQ(RunAndWait(program, {L"--check-update", L"--yes"}).exitCode, 0u);
    const fs::path started = folder / L"started.txt";
    auto written = [&] {
        std::error_code ec;
        return fs::exists(started, ec) && fs::file_size(started, ec) > 0 && !ec;
    };
    for (int i = 0; i < 300 && !written(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(written()) << "the new release was not started";
    const std::string commandLine = test::ReadFileBytes(started);
    EXPECT_NE(commandLine.find(Utf8FromPath(program)), std::string::npos) << commandLine;
    EXPECT_EQ(commandLine.substr(commandLine.size() - 5), " skip") << commandLine;
    EXPECT_EQ(test::ReadFileBytes(program), release);
    const DWORD attributes = ::GetFileAttributesW(UpdaterPathFor(program).c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN) << "the updater copy is hidden until the next start removes it";
    EXPECT_FALSE(fs::exists(folder / L"vantrel.exe.new"));
    EXPECT_TRUE(fs::is_empty(tmp)) << "the download and its information are gone";
    // The updater copy may still be ending.
    for (int i = 0; i < 50; ++i) {
        ::SetFileAttributesW(UpdaterPathFor(program).c_str(), FILE_ATTRIBUTE_NORMAL);
        if (::DeleteFileW(UpdaterPathFor(program).c_str())) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace
}  // namespace vantrel::windows_platform
