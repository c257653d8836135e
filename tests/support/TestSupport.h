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
// Makes a symbolic link at `link` naming `target` (relative to the link's folder, or absolute):
// std::filesystem on Linux; CreateSymbolicLinkW on Windows, where mingw's std::filesystem makes
// none. Empty when the link is there, else why not.
std::string MakeSymbolicLink(const std::filesystem::path& target, const std::filesystem::path& link,
                             bool folder = false);
// Whether the path is a symbolic link itself (mingw's std::filesystem sees none).
bool IsSymbolicLink(const std::filesystem::path& path);
// Whether this system makes symbolic links at all: not Wine 8 (its CreateSymbolicLinkW answers
// TRUE and makes nothing, and it sets no reparse point), nor Windows without the right to.
bool SystemMakesSymbolicLinks();

// A link of a test's fixture: the test fails when it cannot be made, and is skipped, saying
// why, on a system that makes no links (where the link's case cannot arise).
#define VANTREL_MAKE_SYMLINK(target, link, folder)                                                 \
    do {                                                                                           \
        if (!::vantrel::test::SystemMakesSymbolicLinks())                                          \
            GTEST_SKIP() << "this system makes no symbolic links (Wine 8's CreateSymbolicLinkW "   \
                            "answers TRUE and makes none; Windows needs Developer Mode)";          \
        const std::string why_ = ::vantrel::test::MakeSymbolicLink((target), (link), (folder));    \
        ASSERT_TRUE(why_.empty()) << why_;                                                         \
    } while (false)

// One datagram of the export script: the header's fields, then the payload.
std::string ScriptDatagram(int dtype, int plane, int device, const std::string& payload);

}  // namespace vantrel::test
