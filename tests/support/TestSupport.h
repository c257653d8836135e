#pragma once
#include <filesystem>
#include <string>

namespace vantrel::test {
// Path of a file below tests/data.
std::filesystem::path TestDataPath(const std::string& relative);
// Whole file as bytes; fails the current test when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);
// A fresh empty folder under the system's temporary folder, removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
// One datagram of the export script: the header's fields, then the payload.
std::string ScriptDatagram(int dtype, int plane, int device, const std::string& payload);

}  // namespace vantrel::test
