#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// What the update server says about the latest release. The first four fields come from the
// four lines every reader understands; sha256 and signature come from the lines after them,
// which older readers ignore.
struct UpdateInfo {
    std::string date;
    std::string name;  // address of the new program file
    int64_t size = 0;  // expected length of that file in bytes
    std::string version;
    std::string sha256;     // lowercase hex of the program file, empty when the server gave none
    std::string signature;  // base64 Ed25519 signature, empty when the server gave none
};

// The most of the information file that is read.
constexpr std::size_t kMaxUpdateInfoBytes = 4096;

// Reads an information file: it must start with "date: " and hold four complete lines (each
// ended by a line feed, a carriage return before it allowed): date, name, size, version. Only
// the first kMaxUpdateInfoBytes count. Nothing when the format does not hold.
std::optional<UpdateInfo> ParseUpdateInfo(std::string_view bytes);

// The information file for a record, the four lines and then the integrity lines.
std::string FormatUpdateInfo(const UpdateInfo& info);

}  // namespace vantrel
