#include "TestSupport.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "platform/windows/WindowsStorageSync.h"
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
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TempDir::TempDir() {
    std::random_device rd;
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
    std::filesystem::remove_all(path_, ec);
}

std::string ScriptDatagram(int dtype, int plane, int device, const std::string& payload) {
    return "dcsworld,2,0,1," + std::to_string(dtype) + "," + std::to_string(plane) + "," +
           std::to_string(device) + "," + std::to_string(payload.size()) + "," + payload;
}

}  // namespace vantrel::test
