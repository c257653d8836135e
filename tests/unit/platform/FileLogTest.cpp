#include "platform/linux/FileLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vantrel::linux_platform {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class FileLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("vantrel-filelog-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(FileLogTest, LineFormatKeepsOneEntryOnOneLine) {
    EXPECT_EQ(FormatLogLine(1700000000123, LogLevel::Warning, "firewall", "nft failed:\nno rights\r"),
              "2023-11-14T22:13:20.123Z WARN firewall: nft failed: no rights \n");
}

// The folder is made on first use; past the limit the file moves to ".1" (replacing the older
// one), so the log never holds more than twice the limit.
TEST_F(FileLogTest, CreatesItsFolderAndRotatesAtTheLimit) {
    fs::path path = dir_ / "Morvane" / "vantrel.log";
    const std::string text(60, 'x');
    {
        FileLog log(path.string(), 400);
        for (int i = 0; i < 20; ++i) log.Write(LogLevel::Info, "sim", text + std::to_string(i));
    }
    ASSERT_TRUE(fs::exists(path));
    ASSERT_TRUE(fs::exists(path.string() + ".1"));
    EXPECT_FALSE(fs::exists(path.string() + ".2"));
    EXPECT_LE(fs::file_size(path), 400u);
    EXPECT_LE(fs::file_size(path.string() + ".1"), 400u);
    std::string current = ReadAll(path);
    EXPECT_NE(current.find(text + "19\n"), std::string::npos);
    EXPECT_EQ(current.find(text + "0\n"), std::string::npos);

    // A new run appends to what is there and counts it against the limit.
    auto before = fs::file_size(path);
    FileLog again(path.string(), 400);
    again.Write(LogLevel::Error, "app", "short");
    EXPECT_TRUE(fs::file_size(path) > before || fs::file_size(path) < 100);
}

TEST_F(FileLogTest, DefaultPathFollowsXdgStateHome) {
    const char* old = std::getenv("XDG_STATE_HOME");
    std::string saved = old ? old : "";
    ::setenv("XDG_STATE_HOME", "/state", 1);
    EXPECT_EQ(FileLog::DefaultPath(), "/state/Morvane/vantrel.log");
    ::setenv("XDG_STATE_HOME", "relative", 1);  // not absolute: ignored, as the XDG rules say
    EXPECT_NE(FileLog::DefaultPath().find("/.local/state/Morvane/vantrel.log"), std::string::npos);
    if (old)
        ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
}

}  // namespace
}  // namespace vantrel::linux_platform
