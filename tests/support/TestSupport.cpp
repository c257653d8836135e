/*
 * Helpers shared by the tests: paths and bytes of test data, a scratch folder with a random name,
 * symbolic links made and checked per platform, and export-script datagrams. Loading this file
 * installs the platform's storage sync once, before any test writes a file.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "platform/windows/WideText.h"
#include "platform/windows/WindowsStorageSync.h"

#include <windows.h>
#else
#include "platform/linux/PosixStorageSync.h"
#endif

#include <fstream>
#include <random>
#include <sstream>

namespace vantrel::test {

namespace {
// Tests write files the way the program does, flushed to the device.
[[maybe_unused]] const bool kStorageSyncInstalled = [] {
#ifdef _WIN32
    windows_platform::InstallWindowsStorageSync();
#else
    linux_platform::InstallPosixStorageSync();
#endif
    return true;
}();
} // namespace

std::filesystem::path TestDataPath(const std::string& relative) {
    return std::filesystem::path(VANTREL_TESTDATA) / relative;
}

std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // EXPECT rather than ASSERT: the test goes on and the caller gets an empty string.
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TempDir::TempDir() {
    std::random_device rd;
    // create_directory returns false when the name is taken, so another random number is tried
    // until one is new; other failures throw.
    for (;;) {
        auto candidate = std::filesystem::temp_directory_path() / ("vantrel-test-" + std::to_string(rd()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            break;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string MakeSymbolicLink(const std::filesystem::path& target, const std::filesystem::path& link, bool folder) {
#ifdef _WIN32
    // Windows takes a relative link's folders only with backslashes.
    std::filesystem::path named = target;
    named.make_preferred();
    const DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE | (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
    if (!::CreateSymbolicLinkW(link.c_str(), named.c_str(), flags))
        return "CreateSymbolicLinkW failed: " + std::to_string(::GetLastError());
    // Wine 8 answers TRUE and makes nothing.
    const DWORD attributes = ::GetFileAttributesW(link.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return "CreateSymbolicLinkW said yes, but " + windows_platform::Narrow(link.wstring()) + " is no link";
    return {};
#else
    std::error_code ec;
    if (folder)
        std::filesystem::create_directory_symlink(target, link, ec);
    else
        std::filesystem::create_symlink(target, link, ec);
    return ec ? "create_symlink: " + ec.message() : std::string();
#endif
}

// On Windows any reparse point counts as a link.
bool IsSymbolicLink(const std::filesystem::path& path) {
#ifdef _WIN32
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
    std::error_code ec;
    return std::filesystem::is_symlink(path, ec);
#endif
}

bool SystemMakesSymbolicLinks() {
#ifdef _WIN32
    static const bool makes = [] {
        TempDir dir;
        // The probe names an absent target, which a link may do; the answer is worked out once and
        // kept for the process.
        return MakeSymbolicLink("absent", dir.path() / "probe").empty();
    }();
    return makes;
#else
    return true;
#endif
}

std::string ScriptDatagram(int dtype, int plane, int device, const std::string& payload) {
    // ScriptDatagram(4, 7, 2, "abc") gives "dcsworld,2,0,1,4,7,2,3,abc": the size field is the
    // payload's length in bytes.
    return "dcsworld,2,0,1," + std::to_string(dtype) + "," + std::to_string(plane) + "," +
           std::to_string(device) + "," + std::to_string(payload.size()) + "," + payload;
}

}  // namespace vantrel::test
