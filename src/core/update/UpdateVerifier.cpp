#include "core/update/UpdateVerifier.h"

#include <sodium.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace vantrel {
namespace {

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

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
    return "unknown";
}

std::optional<ReleaseKey> DecodeReleaseKey(std::string_view base64) {
    if (!SodiumReady()) return std::nullopt;
    ReleaseKey key{};
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(key.data(), key.size(), base64.data(), base64.size(), " \t\r\n", &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length != key.size() || end != base64.data() + base64.size())
        return std::nullopt;
    return key;
}

std::string EncodeBase64(const uint8_t* data, std::size_t size) {
    SodiumReady();
    std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating zero
    return out;
}

std::optional<std::string> Sha256OfFile(const std::filesystem::path& path) {
    if (!SodiumReady()) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    std::vector<char> buffer(64 * 1024);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        std::streamsize got = in.gcount();
        if (got > 0)
            crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()),
                                      static_cast<unsigned long long>(got));
    }
    if (in.bad()) return std::nullopt;
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return std::string(hex);
}

std::string SignedReleaseText(std::string_view sha256Hex, std::string_view version) {
    return LowerHex(sha256Hex) + " " + std::string(version);
}

UpdateVerdict VerifyUpdateFile(const std::filesystem::path& path, const UpdateInfo& info, const ReleaseKey& key) {
    if (info.sha256.empty() || info.signature.empty()) return UpdateVerdict::Unsigned;
    std::error_code ec;
    std::uintmax_t length = std::filesystem::file_size(path, ec);
    if (ec) return UpdateVerdict::Unreadable;
    if (info.size < 0 || length != static_cast<std::uintmax_t>(info.size)) return UpdateVerdict::WrongSize;

    std::optional<std::string> hash = Sha256OfFile(path);
    if (!hash) return UpdateVerdict::Unreadable;
    if (*hash != LowerHex(info.sha256)) return UpdateVerdict::WrongHash;

    unsigned char signature[crypto_sign_BYTES];
    std::size_t signatureLength = 0;
    const char* end = nullptr;
    if (sodium_base642bin(signature, sizeof signature, info.signature.data(), info.signature.size(), nullptr,
                          &signatureLength, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        signatureLength != sizeof signature || end != info.signature.data() + info.signature.size())
        return UpdateVerdict::BadSignature;
    std::string message = SignedReleaseText(*hash, info.version);
    if (crypto_sign_verify_detached(signature, reinterpret_cast<const unsigned char*>(message.data()),
                                    message.size(), key.data()) != 0)
        return UpdateVerdict::BadSignature;
    return UpdateVerdict::Good;
}

}  // namespace vantrel
