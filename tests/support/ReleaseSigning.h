#pragma once
#include <sodium.h>

#include <string>

#include "core/update/UpdateInfo.h"
#include "core/update/UpdateVerifier.h"

namespace vantrel::test {

// A release key pair made for one test, and the information file it signs, as the maker's
// signing tool writes it.
struct ReleaseSigner {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];

    ReleaseSigner() {
        if (sodium_init() < 0) std::abort();
        crypto_sign_keypair(publicKey, secretKey);
    }
    ReleaseKey Key() const {
        ReleaseKey key;
        std::copy(std::begin(publicKey), std::end(publicKey), key.begin());
        return key;
    }
    std::string PublicKeyBase64() const { return EncodeBase64(publicKey, sizeof publicKey); }

    std::string Sign(const std::string& text) const {
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                             secretKey);
        return EncodeBase64(signature, sizeof signature);
    }

    static std::string Sha256(const std::string& bytes) {
        unsigned char digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        char hex[sizeof digest * 2 + 1];
        sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
        return hex;
    }

    // The record for a program file with these bytes, served at the address.
    UpdateInfo InfoFor(const std::string& bytes, const std::string& version, const std::string& address) const {
        UpdateInfo info;
        info.date = "2026-12-01";
        info.name = address;
        info.size = static_cast<int64_t>(bytes.size());
        info.version = version;
        info.sha256 = Sha256(bytes);
        info.signature = Sign(SignedReleaseText(info.sha256, version));
        return info;
    }
};

}  // namespace vantrel::test
