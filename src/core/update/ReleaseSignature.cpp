/*
 * Makes Ed25519 release keys and signs release texts through libgcrypt's S-expressions, storing
 * the results as fixed byte arrays. Every libgcrypt object is held by a Sexp handle, so each early
 * return releases it. MakeReleaseSecretKey pulls the seed d and the public point q out of a
 * generated pair. SignReleaseText rebuilds the private key from those two halves and pulls r and s
 * out of the signature.
 */
#include "core/update/ReleaseSignature.h"

#include <gcrypt.h>

#include <algorithm>
#include <memory>

#include "core/update/GcryptLibrary.h"

namespace vantrel {
namespace {

struct SexpDeleter {
    void operator()(gcry_sexp_t s) const { gcry_sexp_release(s); }
};
using Sexp = std::unique_ptr<gcry_sexp, SexpDeleter>;

// The value of "(name value)" somewhere in the expression, right-aligned into out (libgcrypt may
// leave out leading zero bytes of a number).
bool ValueOf(gcry_sexp_t from, const char* name, uint8_t* out, std::size_t size) {
    // Null when the expression holds no sub-expression starting with name.
    Sexp token(gcry_sexp_find_token(from, name, 0));
    if (!token) return false;
    std::size_t length = 0;
    const char* data = gcry_sexp_nth_data(token.get(), 1, &length);
    // A point may come with its 0x40 "compressed" prefix.
    if (data && length == size + 1 && static_cast<uint8_t>(data[0]) == 0x40) {
        ++data;
        --length;
    }
    if (!data || length > size) return false;
    std::fill(out, out + size, 0);
    // Right-aligned: a 31-byte value lands in out[1..31] and out[0] stays 0.
    std::copy(data, data + length, out + (size - length));
    return true;
}

}  // namespace

std::optional<ReleaseSecretKey> MakeReleaseSecretKey() {
    if (!GcryptReady()) return std::nullopt;
    gcry_sexp_t raw = nullptr;
    if (gcry_sexp_build(&raw, nullptr, "(genkey (ecc (curve Ed25519) (flags eddsa)))") != 0) return std::nullopt;
    Sexp parameters(raw);
    // raw is reused for the output, while parameters keeps the request owned until return.
    if (gcry_pk_genkey(&raw, parameters.get()) != 0) return std::nullopt;
    Sexp pair(raw);
    ReleaseSecretKey secret{};
    Sexp privateKey(gcry_sexp_find_token(pair.get(), "private-key", 0));
    // d fills bytes 0..31 and q fills bytes 32..63, the layout that PublicHalf and SignReleaseText
    // read back.
    if (!privateKey || !ValueOf(privateKey.get(), "d", secret.data(), 32) ||
        !ValueOf(privateKey.get(), "q", secret.data() + 32, 32))
        return std::nullopt;
    return secret;
}

ReleaseKey PublicHalf(const ReleaseSecretKey& secret) {
    ReleaseKey key{};
    std::copy(secret.begin() + 32, secret.end(), key.begin());
    return key;
}

std::optional<ReleaseSignature> SignReleaseText(const ReleaseSecretKey& secret, std::string_view message) {
    if (!GcryptReady()) return std::nullopt;
    gcry_sexp_t raw = nullptr;
    // Each %b takes a length and then a pointer: q comes from bytes 32..63 and d from bytes 0..31.
    if (gcry_sexp_build(&raw, nullptr, "(private-key (ecc (curve Ed25519) (flags eddsa) (q %b) (d %b)))", 32,
                        secret.data() + 32, 32, secret.data()) != 0)
        return std::nullopt;
    Sexp privateKey(raw);
    // This is the same data form that VerifyEd25519 builds, so a signature made here verifies
    // there.
    if (gcry_sexp_build(&raw, nullptr, "(data (flags eddsa) (hash-algo sha512) (value %b))",
                        static_cast<int>(message.size()), message.data()) != 0)
        return std::nullopt;
    Sexp data(raw);
    if (gcry_pk_sign(&raw, data.get(), privateKey.get()) != 0) return std::nullopt;
    Sexp signature(raw);
    ReleaseSignature out{};
    // r fills bytes 0..31 and s fills bytes 32..63, the order the verifier reads from a decoded
    // signature.
    if (!ValueOf(signature.get(), "r", out.data(), 32) || !ValueOf(signature.get(), "s", out.data() + 32, 32))
        return std::nullopt;
    return out;
}

}  // namespace vantrel
