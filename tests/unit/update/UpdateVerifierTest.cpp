/*
 * Checks VerifyUpdateFile, which reads a downloaded file and judges it against an UpdateInfo and a
 * release key, returning an UpdateVerdict. test::ReleaseSigner produces keys and signed records,
 * so each case changes one thing and expects the verdict that names it: file bytes, hash line,
 * signature, version or signing key. A fixed record from an earlier signing tool checks that older
 * releases keep verifying, and a large file exercises Sha256OfFile.
 */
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
    const std::filesystem::path path = dir.path() / "download";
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
    // Keeping the hash and signature but changing the version must fail, so the signature covers
    // the version as well as the hash.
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
    // The hash line now matches the changed bytes, so only the signature can catch the change.
    tamperedSized.sha256 = test::ReleaseSigner::Sha256(tampered);

    // A hash mismatch alone gives WrongHash. A length change gives WrongSize even though the hash
    // differs too. A missing hash or signature line gives Unsigned rather than BadSignature, and
    // the hash compares without regard to case.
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
        // Every case rewrites the same file, and trunc keeps a shorter case from leaving bytes of
        // a longer one behind.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        EXPECT_EQ(VerifyUpdateFile(path, c.info, maker.Key()), c.verdict) << c.what;
    }
    // A path that cannot be opened gives Unreadable.
    EXPECT_EQ(VerifyUpdateFile(dir.path() / "missing", good, maker.Key()), UpdateVerdict::Unreadable);
}

// A release the maker's tool signed before the verifier moved from libsodium to libgcrypt: the
// key and the releases already published keep verifying.
TEST(UpdateVerifier, AReleaseSignedByTheEarlierToolStillVerifies) {
    test::TempDir dir;
    const std::string program = "MZ old program, signed before";
    const std::filesystem::path path = dir.path() / "Vantrel.exe";
    std::ofstream(path, std::ios::binary) << program;
    // The size 29 is the length of program. These lines and the key are fixed values, not produced
    // by ReleaseSigner.
    std::optional<UpdateInfo> info = ParseUpdateInfo(
        "date: 2026-12-14\nname: https://u.example/Vantrel.exe\nsize: 29\nversion: 3.1.0.7\n"
        "sha256: 9e12c1b4a42d296205e00f9f90e4556815084e46032e6e7ac96b69afda94e2db\n"
        "signature: mj397YLI1pWCEPJLdjBLsFfa/S4kJyF3mwqOuD3mOVI2TvtS6Be1Qrg/MiG1Z/JWelN9ueLJG/DNnugtKgrbBQ==\n");
    ASSERT_TRUE(info);
    // The key text ends in a line feed, which DecodeReleaseKey accepts.
    std::optional<ReleaseKey> key = DecodeReleaseKey("Yf57Et3eKoGdGNHeUHODojEN42aZWF3f4sdFBiVYLUw=\n");
    ASSERT_TRUE(key);
    EXPECT_EQ(VerifyUpdateFile(path, *info, *key), UpdateVerdict::Good);
    // The same bytes and signature under another version number must fail.
    info->version = "3.1.0.8";
    EXPECT_EQ(VerifyUpdateFile(path, *info, *key), UpdateVerdict::BadSignature);
}

TEST(UpdateVerifier, HashesAFileLargerThanOneReadBuffer) {
    test::TempDir dir;
    // 200 KiB plus 7 bytes, so the length is not a whole number of KiB, and the i*31 % 251 pattern
    // makes the bytes vary.
    std::string bytes(200 * 1024 + 7, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 % 251);
    const std::filesystem::path path = dir.path() / "big";
    std::ofstream(path, std::ios::binary) << bytes;
    EXPECT_EQ(Sha256OfFile(path), test::ReleaseSigner::Sha256(bytes));
    // This is the standard SHA-256 of empty input, which pins the helper itself to lowercase hex.
    EXPECT_EQ(test::ReleaseSigner::Sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
}  // namespace vantrel
