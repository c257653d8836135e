/*
 * Integration tests that drive the Linux curl update transport against a loopback HTTP server.
 * They cover reading and bounding the four-line information file, refusing addresses, timing out,
 * and downloading with progress into a private folder. Through UpdateSession they also check that
 * a download is kept only when its signature verifies. SetUp points TMPDIR at a fresh temporary
 * directory and TearDown restores the old value, so every file a download leaves behind is visible
 * to FilesLeft. Each test serves its responses with server.Serve before calling the transport, and
 * the case loops serve the same path again for each case.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "LoopbackHttpServer.h"
#include "ReleaseSigning.h"
#include "TestSupport.h"
#include "core/update/UpdateSession.h"
#include "platform/linux/CurlUpdateTransport.h"

namespace vantrel {
namespace {

using test::LoopbackHttpServer;
using Transport = linux_platform::CurlUpdateTransport;
namespace fs = std::filesystem;

// Path the information file is served at; the fetch address is always server.Url() plus this path.
constexpr const char* kInfoPath = "/mobile/Vantrelx64.txt";

// Every download goes below a TMPDIR of the test's own, so leftovers are seen.
struct UpdateTransportTest : ::testing::Test {
    test::TempDir tmp;
    LoopbackHttpServer server;
    Transport transport;
    // Empty means TMPDIR was unset or empty before the test; TearDown then unsets it rather than
    // setting an empty value.
    std::string oldTmp;

    void SetUp() override {
        const char* t = std::getenv("TMPDIR");
        oldTmp = t ? t : "";
        // The third argument 1 replaces any TMPDIR already in the environment.
        setenv("TMPDIR", tmp.path().c_str(), 1);
    }
    void TearDown() override {
        if (oldTmp.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", oldTmp.c_str(), 1);
    }
    int FilesLeft() const {
        int n = 0;
        // Only regular files count, at any depth, so an empty folder left behind reads as 0; the
        // session test checks for folders separately with fs::is_empty.
        for (auto& e : fs::recursive_directory_iterator(tmp.path())) n += e.is_regular_file() ? 1 : 0;
        return n;
    }
};

TEST_F(UpdateTransportTest, FetchReadsTheInformationFile) {
    // CRLF line endings with the keys date, name, size and version; the name points back at this
    // same server.
    server.Serve(kInfoPath, {"date: 2026-12-01\r\nname: " + server.Url() + "/v.bin\r\nsize: 3\r\nversion: 1.0.0.9\r\n"});
    UpdateInfo info;
    std::string error;
    ASSERT_TRUE(transport.FetchUpdateInfo(server.Url() + kInfoPath, info, error)) << error;
    EXPECT_EQ(info.version, "1.0.0.9");
    EXPECT_EQ(info.size, 3);
}

TEST_F(UpdateTransportTest, FetchFailures) {
    struct Case {
        const char* what;
        // As used here, the braces give body, Content-Length mode, announced length, status and a
        // last flag that is set only in the test where the server never answers.
        LoopbackHttpServer::Response response;
    } cases[] = {
        {"last line without a line feed", {"date: d\nname: n\nsize: 1\nversion: 1.0.0.9"}},
        {"not found", {"date: d\nname: n\nsize: 1\nversion: 1.0.0.9\n", LoopbackHttpServer::Length::Exact, 0, 404}},
        {"an error page", {"<html>moved</html>\n\n\n\n"}},
        {"the four lines only past 4096 bytes", {"date: " + std::string(4100, 'x') + "\nname: n\nsize: 1\nversion: 2\n"}},
    };
    // Every case must make the fetch fail and also fill error, so a failure never comes back
    // without a reason.
    for (const Case& c : cases) {
        server.Serve(kInfoPath, c.response);
        UpdateInfo info;
        std::string error;
        EXPECT_FALSE(transport.FetchUpdateInfo(server.Url() + kInfoPath, info, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

// The 10 MiB of '#' follow a valid head, and the fetch still succeeds with the right version. The
// transport must therefore take only the first 4096 bytes, neither reading nor rejecting the whole
// body.
TEST_F(UpdateTransportTest, FetchReadsNoMoreThan4096BytesOfALongFile) {
    std::string head = "date: d\nname: n\nsize: 1\nversion: 1.0.0.9\n";
    server.Serve(kInfoPath, {head + std::string(10 * 1024 * 1024, '#')});
    UpdateInfo info;
    std::string error;
    EXPECT_TRUE(transport.FetchUpdateInfo(server.Url() + kInfoPath, info, error)) << error;
    EXPECT_EQ(info.version, "1.0.0.9");
}

TEST_F(UpdateTransportTest, AServerThatNeverAnswersEndsTheFetch) {
    server.Serve(kInfoPath, {"", LoopbackHttpServer::Length::Exact, 0, 200, true});
    UpdateInfo info;
    std::string error;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(transport.FetchUpdateInfo(server.Url() + kInfoPath, info, error));
    // 30 s is only an upper bound: the transport's own timeout has to fire before it and put
    // "timed out" into error.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "the fetch must end by itself";
    EXPECT_NE(error.find("timed out"), std::string::npos) << error;
}

TEST_F(UpdateTransportTest, AddressRules) {
    struct Case {
        const char* address;
        bool allowed;
    } cases[] = {
        {"https://update.example/mobile/Vantrelx64.txt", true},
        {"http://127.0.0.1:8080/x", true},
        {"http://localhost/x", true},
        {"http://[::1]:81/x", true},
        {"http://update.example/x", false},
        {"http://127.0.0.1.evil.example/x", false},
        {"http://127.0.0.1@evil.example/x", false},  // user name, not host
        {"ftp://127.0.0.1/x", false},
        {"file:///etc/passwd", false},
        {"not an address", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Transport::IsAllowedAddress(c.address), c.allowed) << c.address;

    // Refused before any connection is made.
    UpdateInfo info;
    std::string error;
    // A non-loopback http address is refused without a connection, and the error has to mention
    // https.
    EXPECT_FALSE(transport.FetchUpdateInfo("http://192.0.2.1/mobile/Vantrelx64.txt", info, error));
    EXPECT_NE(error.find("https"), std::string::npos) << error;
}

TEST_F(UpdateTransportTest, DownloadReportsProgressAndKeepsTheFileForItsOwnerOnly) {
    std::string program(100 * 1024, 'p');
    server.Serve("/v.bin", {program});
    UpdateInfo info;
    info.name = server.Url() + "/v.bin";
    info.size = static_cast<int64_t>(program.size());
    int64_t lastDone = 0, lastTotal = 0;
    int calls = 0;
    fs::path path;
    std::string error;
    // The callback receives (total, done) and returns true on every call.
    ASSERT_TRUE(transport.DownloadUpdate(
        info,
        [&](int64_t total, int64_t done) {
            // done must never decrease between calls, and the final call must report done and
            // total both equal to the announced 102400 bytes.
            EXPECT_GE(done, lastDone);
            lastDone = done;
            lastTotal = total;
            ++calls;
            return true;
        },
        path, error))
        << error;
    EXPECT_GE(calls, 1);
    EXPECT_EQ(lastDone, info.size);
    EXPECT_EQ(lastTotal, info.size);
    EXPECT_EQ(test::ReadFileBytes(path), program);
    struct stat folder {};
    ASSERT_EQ(::stat(fs::path(path).parent_path().c_str(), &folder), 0);
    // Masking with 0777 keeps only the permission bits; 0700 lets only the owner read, write or
    // enter the folder holding the download.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

// Each case must fail, leave path empty and leave no regular file under TMPDIR. Example:
// Content-Length 10 against an announced 11 fails, and so do 20 bytes sent without a header
// against an announced 10.
TEST_F(UpdateTransportTest, DownloadFailuresLeaveNoFile) {
    const std::string program = "0123456789";
    using L = LoopbackHttpServer::Length;
    struct Case {
        const char* what;
        LoopbackHttpServer::Response response;
        int64_t announcedSize;
    } cases[] = {
        {"no Content-Length", {program, L::None}, 10},
        {"Content-Length differs from the announced size", {program, L::Exact}, 11},
        {"cut short of its Content-Length", {program, L::Announced, 20}, 20},
        {"more bytes than announced", {program + program, L::None}, 10},
        {"not found", {"missing", L::Exact, 0, 404}, 7},
    };
    for (const Case& c : cases) {
        server.Serve("/v.bin", c.response);
        UpdateInfo info;
        info.name = server.Url() + "/v.bin";
        info.size = c.announcedSize;
        fs::path path;
    std::string error;
        // A null progress callback is accepted.
        EXPECT_FALSE(transport.DownloadUpdate(info, nullptr, path, error)) << c.what;
        EXPECT_TRUE(path.empty()) << c.what;
        EXPECT_EQ(FilesLeft(), 0) << c.what;
    }
    // No Content-Length is fine for a release announced as empty.
    server.Serve("/v.bin", {"", L::None});
    UpdateInfo empty;
    empty.name = server.Url() + "/v.bin";
    fs::path path;
    std::string error;
    EXPECT_TRUE(transport.DownloadUpdate(empty, nullptr, path, error)) << error;
}

// Through the session: only a verified file stays, with its information beside it.
TEST_F(UpdateTransportTest, SessionKeepsOnlyAVerifiedDownload) {
    // The session trusts only maker's key; stranger signs with a different one.
    test::ReleaseSigner maker;
    test::ReleaseSigner stranger;
    const std::string program = "the new program";
    std::string tampered = program;
    // Changing the first byte makes the served bytes differ from the ones the information was
    // signed for.
    tampered[0] = 'T';
    const std::string address = server.Url() + "/Vantrel.bin";
    struct Case {
        const char* what;
        std::string served;
        UpdateInfo info;
        bool kept;
    } cases[] = {
        {"as signed", program, maker.InfoFor(program, "1.0.0.9", address), true},
        {"tampered on the way", tampered, maker.InfoFor(program, "1.0.0.9", address), false},
        {"signed by someone else", program, stranger.InfoFor(program, "1.0.0.9", address), false},
    };
    for (const Case& c : cases) {
        server.Serve(kInfoPath, {FormatUpdateInfo(c.info)});
        server.Serve("/Vantrel.bin", {c.served});
        UpdateSession session(transport, server.Url() + kInfoPath, maker.Key(), 0x01000001);
        ASSERT_TRUE(session.Fetch()) << session.Error();
        ASSERT_TRUE(session.IsNewer());
        EXPECT_EQ(session.Download(nullptr), c.kept) << c.what << ": " << session.Error();
        if (c.kept) {
            EXPECT_EQ(test::ReadFileBytes(session.DownloadedPath()), program);
            // The information is stored beside the download at UpdateInfoPathFor and must parse
            // back with the same signature.
            auto kept = ParseUpdateInfo(test::ReadFileBytes(UpdateInfoPathFor(session.DownloadedPath())));
            ASSERT_TRUE(kept);
            EXPECT_EQ(kept->signature, c.info.signature);
            session.DiscardDownload();
        }
        EXPECT_EQ(FilesLeft(), 0) << c.what;
        // FilesLeft cannot see empty folders, so this check proves the download folder itself was
        // removed.
        EXPECT_TRUE(fs::is_empty(tmp.path())) << c.what << ": the download folder goes too";
    }
    // Without a usable key nothing is downloaded at all.
    UpdateSession keyless(transport, server.Url() + kInfoPath, std::nullopt, 0x01000001);
    ASSERT_TRUE(keyless.Fetch());
    EXPECT_FALSE(keyless.Download(nullptr));
    // Each of the three cases requested the binary exactly once; the keyless session adds no
    // fourth request.
    EXPECT_EQ(server.RequestCount("/Vantrel.bin"), 3);
}

}  // namespace
}  // namespace vantrel
