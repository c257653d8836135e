/*
 * Checks a downloaded program file against the server's information in order: size, then SHA-256,
 * then an Ed25519 signature over the hash and the version, using libgcrypt for both.
 * VerifyUpdateFile stops at the first check that fails and reports it as an UpdateVerdict, which
 * VerdictText turns into a reason for the log. The text that SignedReleaseText builds is also what
 * the signing side signs, so both sides must agree on its form.
 */
#include "core/update/UpdateVerifier.h"

#include <gcrypt.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "core/base/Base64.h"
#include "core/update/GcryptLibrary.h"

namespace vantrel {
namespace {

constexpr std::size_t kSignatureBytes = 64;  // Ed25519: R and S, 32 bytes each
constexpr std::size_t kSha256Bytes = 32;

struct SexpDeleter {
    void operator()(gcry_sexp_t s) const { gcry_sexp_release(s); }
};
using Sexp = std::unique_ptr<gcry_sexp, SexpDeleter>;

// Ed25519 as RFC 8032 defines it (the "eddsa" flag: SHA-512 inside, the message signed as it is).
bool VerifyEd25519(const uint8_t* signature, std::string_view message, const ReleaseKey& key) {
    gcry_sexp_t raw = nullptr;
    // %b takes an int length and then the bytes; the key is always 32 bytes.
    if (gcry_sexp_build(&raw, nullptr, "(public-key (ecc (curve Ed25519) (flags eddsa) (q %b)))",
                        static_cast<int>(key.size()), key.data()) != 0)
        return false;
    Sexp publicKey(raw);
    // The first 32 bytes are R and the last 32 are S, the order in which the signing side writes
    // them.
    if (gcry_sexp_build(&raw, nullptr, "(sig-val (eddsa (r %b) (s %b)))", 32, signature, 32, signature + 32) != 0)
        return false;
    Sexp signatureValue(raw);
    if (gcry_sexp_build(&raw, nullptr, "(data (flags eddsa) (hash-algo sha512) (value %b))",
                        static_cast<int>(message.size()), message.data()) != 0)
        return false;
    Sexp data(raw);
    // gcry_pk_verify returns 0 only when the signature matches.
    return gcry_pk_verify(signatureValue.get(), data.get(), publicKey.get()) == 0;
}

std::string Hex(const unsigned char* bytes, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        // High nibble first, so the byte 0xA7 becomes "a7".
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// Only A-F are lowered, which is enough for an uppercase hex hash to compare equal to the computed
// lowercase one.
std::string LowerHex(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

const char* VerdictText(UpdateVerdict verdict) {
    switch (verdict) {
    case UpdateVerdict::Good: return "good";
    case UpdateVerdict::Unreadable: return "the file cannot be read";
    case UpdateVerdict::WrongSize: return "the file does not have the announced size";
    case UpdateVerdict::Unsigned: return "the release carries no hash or signature";
    case UpdateVerdict::WrongHash: return "the file's SHA-256 is not the announced one";
    case UpdateVerdict::BadSignature: return "the release signature does not verify";
    }
    // Reached only for a value that is not one of the enumerators.
    return "unknown";
}

std::optional<ReleaseKey> DecodeReleaseKey(std::string_view base64) {
    std::optional<std::vector<uint8_t>> bytes = DecodeBase64(base64, true);
    ReleaseKey key{};
    // Anything other than exactly 32 decoded bytes is not a key.
    if (!bytes || bytes->size() != key.size()) return std::nullopt;
    std::copy(bytes->begin(), bytes->end(), key.begin());
    return key;
}

std::optional<std::string> Sha256OfFile(const std::filesystem::path& path) {
    if (!GcryptReady()) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    gcry_md_hd_t md = nullptr;
    if (gcry_md_open(&md, GCRY_MD_SHA256, 0) != 0) return std::nullopt;
    // From here on the handle is closed on every return path.
    std::unique_ptr<gcry_md_handle, void (*)(gcry_md_hd_t)> owner(md, gcry_md_close);
    std::vector<char> buffer(64 * 1024);
    // Reads in 64 KiB blocks. The last short read sets eof but leaves its count in gcount, so
    // those final bytes are hashed too.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        std::streamsize got = in.gcount();
        if (got > 0) gcry_md_write(md, buffer.data(), static_cast<std::size_t>(got));
    }
    // bad() marks a read failure; reaching the end of the file alone does not set it.
    if (in.bad()) return std::nullopt;
    return Hex(gcry_md_read(md, GCRY_MD_SHA256), kSha256Bytes);
}

std::string SignedReleaseText(std::string_view sha256Hex, std::string_view version) {
    // The hash is lowered so the signed text is the same whatever the case of the announced hex:
    // "AB.." with version "1.2" gives "ab.. 1.2".
    return LowerHex(sha256Hex) + " " + std::string(version);
}

UpdateVerdict VerifyUpdateFile(const std::filesystem::path& path, const UpdateInfo& info, const ReleaseKey& key) {
    // Checked first, so an unsigned release is refused before the file is even touched.
    if (info.sha256.empty() || info.signature.empty()) return UpdateVerdict::Unsigned;
    std::error_code ec;
    std::uintmax_t length = std::filesystem::file_size(path, ec);
    if (ec) return UpdateVerdict::Unreadable;
    // A negative announced size can never match a file.
    if (info.size < 0 || length != static_cast<std::uintmax_t>(info.size)) return UpdateVerdict::WrongSize;

    std::optional<std::string> hash = Sha256OfFile(path);
    if (!hash) return UpdateVerdict::Unreadable;
    // Once this passes, the computed hash equals the announced one, and the signature is checked
    // over the computed hash.
    if (*hash != LowerHex(info.sha256)) return UpdateVerdict::WrongHash;

    std::optional<std::vector<uint8_t>> signature = DecodeBase64(info.signature);
    // A signature that is not exactly 64 bytes, or a library that is not ready, also counts as a
    // bad signature.
    if (!signature || signature->size() != kSignatureBytes || !GcryptReady()) return UpdateVerdict::BadSignature;
    if (!VerifyEd25519(signature->data(), SignedReleaseText(*hash, info.version), key))
        return UpdateVerdict::BadSignature;
    return UpdateVerdict::Good;
}

}  // namespace vantrel
