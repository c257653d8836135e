#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/update/UpdateVerifier.h"

namespace vantrel {

// The maker's side of the release signature: the program only verifies (UpdateVerifier), the
// signing tool and the tests make keys and sign. The secret key is kept as 64 bytes, the 32-byte
// Ed25519 seed and then the public key, the layout the release keys have always been stored in.
using ReleaseSecretKey = std::array<uint8_t, 64>;
using ReleaseSignature = std::array<uint8_t, 64>;

std::optional<ReleaseSecretKey> MakeReleaseSecretKey();
ReleaseKey PublicHalf(const ReleaseSecretKey& secret);
std::optional<ReleaseSignature> SignReleaseText(const ReleaseSecretKey& secret, std::string_view message);

}  // namespace vantrel
