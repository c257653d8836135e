/*
 * Reads what a symbolic link or junction points to. ReadSymbolicLink checks the reparse-point
 * attribute, opens the link itself, fetches its raw reparse data with FSCTL_GET_REPARSE_POINT and
 * hands the bytes to LinkTargetFromReparseData. That parser bounds-checks the bytes and turns the
 * substitute name into a usable path. It works on plain bytes, so it needs no file.
 */
#include "platform/windows/SymbolicLinks.h"

#include <windows.h>
#include <winioctl.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vantrel::windows_platform {

namespace {

constexpr std::uint32_t kSymlinkTag = 0xA000000Cu;    // IO_REPARSE_TAG_SYMLINK
constexpr std::uint32_t kMountPointTag = 0xA0000003u; // IO_REPARSE_TAG_MOUNT_POINT
constexpr std::uint32_t kRelativeLink = 1;            // SYMLINK_FLAG_RELATIVE

// memcpy reads a field at any byte offset without alignment or aliasing trouble. Callers check
// that sizeof(T) bytes exist at the offset before calling.
template <typename T>
T Read(std::string_view bytes, std::size_t at) {
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

} // namespace

std::optional<std::filesystem::path> LinkTargetFromReparseData(std::string_view bytes) {
    // REPARSE_DATA_BUFFER: tag, data length, reserved; then the names' offsets and lengths in
    // bytes (relative to the path buffer), the link's flags, the path buffer.
    if (bytes.size() < 16) return std::nullopt;
    const auto tag = Read<std::uint32_t>(bytes, 0);
    // The data length at offset 4 counts the bytes after the 8-byte header. For example, a length
    // of 40 gives end 48, and every later read must stay below end.
    const std::size_t end = 8 + std::size_t{Read<std::uint16_t>(bytes, 4)};
    if (end > bytes.size()) return std::nullopt;
    std::size_t buffer = 16;
    bool relative = false;
    if (tag == kSymlinkTag) {
        // A symbolic link has a 4-byte flags field at offset 16, so its path buffer starts at 20.
        // A junction has no flags, and its buffer starts at 16.
        if (end < 20) return std::nullopt;
        relative = (Read<std::uint32_t>(bytes, 16) & kRelativeLink) != 0;
        buffer = 20;
    } else if (tag != kMountPointTag) {
        return std::nullopt;
    }
    // Offsets 8 and 10 hold the substitute name's offset and byte length. The print name is not
    // read.
    const std::size_t offset = Read<std::uint16_t>(bytes, 8);
    const std::size_t length = Read<std::uint16_t>(bytes, 10);
    // The name must be whole UTF-16 units and lie inside end. For example, buffer 20, offset 0 and
    // length 28 need an end of at least 48.
    if (length == 0 || length % 2 != 0 || offset % 2 != 0 || buffer + offset + length > end) return std::nullopt;
    std::wstring name(length / 2, L'\0');
    std::memcpy(name.data(), bytes.data() + buffer + offset, length);
    if (relative) return std::filesystem::path(name);
    if (name.starts_with(L"\\??\\UNC\\")) return std::filesystem::path(L"\\\\" + name.substr(8));
    if (name.size() >= 6 && name.starts_with(L"\\??\\") && name[5] == L':') return std::filesystem::path(name.substr(4));
    if (name.starts_with(L"\\??\\")) return std::filesystem::path(L"\\\\?\\" + name.substr(4));
    return std::filesystem::path(name);
}

bool ReadSymbolicLink(const std::filesystem::path& link, std::filesystem::path& target) {
    const DWORD attributes = ::GetFileAttributesW(link.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
    // Access 0 with FILE_FLAG_OPEN_REPARSE_POINT opens the link rather than its target.
    // BACKUP_SEMANTICS lets a folder link open too.
    HANDLE file = ::CreateFileW(link.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    std::vector<char> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD size = 0;
    const bool read = ::DeviceIoControl(file, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                                        static_cast<DWORD>(data.size()), &size, nullptr) != 0;
    ::CloseHandle(file);
    if (!read) return false;
    // Only the size bytes that DeviceIoControl filled are parsed.
    auto found = LinkTargetFromReparseData(std::string_view(data.data(), size));
    if (!found) return false;
    // target stays untouched on every false return.
    target = std::move(*found);
    return true;
}

} // namespace vantrel::windows_platform
