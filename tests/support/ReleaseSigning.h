#pragma once
#include <gcrypt.h>

#include <cstdlib>
#include <string>

#include "core/update/GcryptLibrary.h"
#include "core/update/ReleaseSignature.h"
#include "core/update/UpdateInfo.h"
#include "core/update/UpdateVerifier.h"

namespace vantrel::test {

// A release key pair made for one test, and the information file it signs, as the maker's
// signing tool writes it.
struct ReleaseSigner {
    ReleaseSecretKey secret{};

    ReleaseSigner() {
        std::optional<ReleaseSecretKey> made = MakeReleaseSecretKey();
        if (!made) std::abort();
        secret = *made;
    }
    ReleaseKey Key() const { return PublicHalf(secret); }
    std::string PublicKeyBase64() const {
        ReleaseKey key = Key();
        return EncodeBase64(key.data(), key.size());
    }

    std::string Sign(const std::string& text) const {
        std::optional<ReleaseSignature> signature = SignReleaseText(secret, text);
        if (!signature) std::abort();
        return EncodeBase64(signature->data(), signature->size());
    }

    static std::string Sha256(const std::string& bytes) {
        if (!GcryptReady()) std::abort();
        unsigned char digest[32];
        gcry_md_hash_buffer(GCRY_MD_SHA256, digest, bytes.data(), bytes.size());
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        for (unsigned char b : digest) {
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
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
