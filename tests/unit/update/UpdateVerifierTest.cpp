#include <gtest/gtest.h>

#include <fstream>

#include "ReleaseSigning.h"
#include "TestSupport.h"
#include "core/update/UpdateVerifier.h"

namespace vantrel {
namespace {

TEST(UpdateVerifier, OnlyTheSignedFileOfTheSignedVersionPasses) {
    test::TempDir dir;
    test::ReleaseSigner maker;
    test::ReleaseSigner stranger;
    const std::string program = "\x7f" "ELF new program bytes";
    const std::string path = (dir.path() / "download").string();
    const UpdateInfo good = maker.InfoFor(program, "3.2.0.1", "https://u.example/v");

    struct Case {
        const char* what;
        std::string bytes;  // the file on disk
        UpdateInfo info;
        UpdateVerdict verdict;
    };
    UpdateInfo upperHex = good;
    for (char& c : upperHex.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    UpdateInfo otherVersion = good;
    otherVersion.version = "3.2.0.2";  // hash and signature of 3.2.0.1 replayed for another version
    UpdateInfo strangerSigned = stranger.InfoFor(program, "3.2.0.1", good.name);
    UpdateInfo noSignature = good;
    noSignature.signature.clear();
    UpdateInfo noHash = good;
    noHash.sha256.clear();
    UpdateInfo garbledSignature = good;
    garbledSignature.signature = "!!!";
    UpdateInfo shortSignature = good;
    shortSignature.signature = good.signature.substr(0, 40);
    std::string tampered = program;
    tampered[5] ^= 1;
    UpdateInfo tamperedSized = good;  // an attacker who also changed the size and hash line
    tamperedSized.sha256 = test::ReleaseSigner::Sha256(tampered);

    const Case cases[] = {
        {"the release as signed", program, good, UpdateVerdict::Good},
        {"hash written in capitals", program, upperHex, UpdateVerdict::Good},
        {"one bit changed", tampered, good, UpdateVerdict::WrongHash},
        {"bit changed and hash line changed", tampered, tamperedSized, UpdateVerdict::BadSignature},
        {"cut short", program.substr(0, 10), good, UpdateVerdict::WrongSize},
        {"longer", program + "x", good, UpdateVerdict::WrongSize},
        {"signature for another version", program, otherVersion, UpdateVerdict::BadSignature},
        {"signed by another key", program, strangerSigned, UpdateVerdict::BadSignature},
        {"garbled signature", program, garbledSignature, UpdateVerdict::BadSignature},
        {"short signature", program, shortSignature, UpdateVerdict::BadSignature},
        {"no signature line", program, noSignature, UpdateVerdict::Unsigned},
        {"no hash line", program, noHash, UpdateVerdict::Unsigned},
    };
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        EXPECT_EQ(VerifyUpdateFile(path, c.info, maker.Key()), c.verdict) << c.what;
    }
    EXPECT_EQ(VerifyUpdateFile((dir.path() / "missing").string(), good, maker.Key()), UpdateVerdict::Unreadable);
}

TEST(UpdateVerifier, HashesAFileLargerThanOneReadBuffer) {
    test::TempDir dir;
    std::string bytes(200 * 1024 + 7, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 % 251);
    std::string path = (dir.path() / "big").string();
    std::ofstream(path, std::ios::binary) << bytes;
    EXPECT_EQ(Sha256OfFile(path), test::ReleaseSigner::Sha256(bytes));
    EXPECT_EQ(test::ReleaseSigner::Sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
}  // namespace vantrel
