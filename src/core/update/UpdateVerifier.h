#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/Base64.h"
#include "core/update/UpdateInfo.h"

namespace vantrel {

using ReleaseKey = std::array<uint8_t, 32>;  // Ed25519 public key

// Why a downloaded program file was refused.
enum class UpdateVerdict { Good, Unreadable, WrongSize, Unsigned, WrongHash, BadSignature };
const char* VerdictText(UpdateVerdict verdict);

// The key from its base64 text (32 bytes); nothing when it is not one.
std::optional<ReleaseKey> DecodeReleaseKey(std::string_view base64);

// Lowercase hex SHA-256 of a file; nothing when it cannot be read.
std::optional<std::string> Sha256OfFile(const std::filesystem::path& path);

// The text a release signature covers: "<sha256 hex> <version>".
std::string SignedReleaseText(std::string_view sha256Hex, std::string_view version);

// A program file is good only when its size is the announced size, its SHA-256 is the announced
// one and the signature over that hash and the version verifies with the key. An information file
// without hash or signature is refused: nothing unsigned is ever installed.
UpdateVerdict VerifyUpdateFile(const std::filesystem::path& path, const UpdateInfo& info, const ReleaseKey& key);

}  // namespace vantrel
