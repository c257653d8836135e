/*
 * Tests WriteFileAtomically, which writes new content to a temporary file and renames it over the
 * target, and RemoveStaleTempFiles. Symbolic links are followed, through chains and relative
 * targets, so the final target is replaced and the links stay links. Link reading and the file and
 * folder flushes go through the StorageSync hooks, which tests swap with SetStorageSync and
 * restore afterwards. The required order is: flush the temporary file, rename, then flush the
 * parent folder. A failed file flush leaves the old content in place.
 */
#include "core/files/AtomicFile.h"

#include "TestSupport.h"
#include "core/platform/StorageSync.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vantrel {
namespace {
namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;

TEST(AtomicFile, WritesThroughASymbolicLinkToItsTarget) {
    TempDir dir;
    // A pilot who keeps the simulator's config in a dotfile repository.
    fs::create_directories(dir.path() / "dotfiles" / "dcs");
    fs::create_directories(dir.path() / "Config");
    std::ofstream(dir.path() / "dotfiles" / "dcs" / "options.lua") << "old";
    VANTREL_MAKE_SYMLINK("../dotfiles/dcs/options.lua", dir.path() / "Config" / "options.lua", false);
    // The second link points at the first, so the write follows two links, and the first one's
    // target is relative to its own folder.
    VANTREL_MAKE_SYMLINK("options.lua", dir.path() / "Config" / "second-link.lua", false);
    ASSERT_TRUE(WriteFileAtomically(dir.path() / "Config" / "second-link.lua", "new"));
    EXPECT_TRUE(test::IsSymbolicLink(dir.path() / "Config" / "options.lua"));
    EXPECT_TRUE(test::IsSymbolicLink(dir.path() / "Config" / "second-link.lua"));
    EXPECT_EQ(ReadFileBytes(dir.path() / "dotfiles" / "dcs" / "options.lua"), "new");
    // No temporary file is left beside the link or the target.
    for (const fs::path& folder : {dir.path() / "Config", dir.path() / "dotfiles" / "dcs"})
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()),
                  folder.filename() == "Config" ? 2 : 1);
}

TEST(AtomicFile, ALinkToAFileNotYetWrittenStaysALink) {
    TempDir dir;
    fs::create_directories(dir.path() / "real");
    // The link's target does not exist yet; writing creates it in real/ rather than replacing the
    // link with a file.
    VANTREL_MAKE_SYMLINK("real/list.xlsx", dir.path() / "list.xlsx", false);
    ASSERT_TRUE(WriteFileAtomically(dir.path() / "list.xlsx", "first"));
    EXPECT_TRUE(test::IsSymbolicLink(dir.path() / "list.xlsx"));
    EXPECT_EQ(ReadFileBytes(dir.path() / "real" / "list.xlsx"), "first");
}

// Links as the platform reads them (on Windows its reparse points, which Wine cannot make).
struct TableLinks {
    // Maps a link path to its target as written. Read reports false, meaning not a link, for any
    // path not in the map.
    static inline std::map<fs::path, fs::path> links;
    static bool Read(const fs::path& link, fs::path& target) {
        const auto it = links.find(link);
        if (it == links.end()) return false;
        target = it->second;
        return true;
    }
};

TEST(AtomicFile, WritesWhereThePlatformsLinksLead) {
    TempDir dir;
    fs::create_directories(dir.path() / "Config");
    fs::create_directories(dir.path() / "dotfiles" / "dcs");
    // Plain files stand for the links: the write must leave them alone.
    std::ofstream(dir.path() / "Config" / "second-link.lua") << "link";
    std::ofstream(dir.path() / "Config" / "options.lua") << "link";
    // second-link.lua leads to options.lua in the same folder, which leads to
    // ../dotfiles/dcs/options.lua. ahead.lua leads to an absolute path not yet written.
    TableLinks::links = {
        {dir.path() / "Config" / "second-link.lua", "options.lua"}, // relative to the link's folder
        {dir.path() / "Config" / "options.lua", fs::path("..") / "dotfiles" / "dcs" / "options.lua"},
        {dir.path() / "ahead.lua", dir.path() / "dotfiles" / "later.lua"}, // absolute, not written yet
    };
    const StorageSync installed = CurrentStorageSync();
    StorageSync withLinks = installed;
    // Only link reading is replaced; the installed flush hooks stay in use.
    withLinks.readLink = &TableLinks::Read;
    SetStorageSync(withLinks);
    EXPECT_TRUE(WriteFileAtomically(dir.path() / "Config" / "second-link.lua", "new"));
    EXPECT_TRUE(WriteFileAtomically(dir.path() / "ahead.lua", "first"));
    SetStorageSync(installed);
    EXPECT_EQ(ReadFileBytes(dir.path() / "dotfiles" / "dcs" / "options.lua"), "new");
    EXPECT_EQ(ReadFileBytes(dir.path() / "dotfiles" / "later.lua"), "first");
    EXPECT_EQ(ReadFileBytes(dir.path() / "Config" / "second-link.lua"), "link");
    EXPECT_EQ(ReadFileBytes(dir.path() / "Config" / "options.lua"), "link");
    // ahead.lua itself is never created, because the content goes to later.lua.
    EXPECT_FALSE(fs::exists(dir.path() / "ahead.lua"));
}

// Records the order of flushes against what the target holds at that moment.
struct SyncRecorder {
    static inline std::vector<std::string> events;
    static inline fs::path target;
    static inline bool failFile = false;
    static bool File(const fs::path& p) {
        // The event names which path was flushed and what the target held at that moment, so the
        // order against the rename shows in the log.
        events.push_back("file " + std::string(p == target ? "target" : "temp") + " target=" + ReadFileBytes(target));
        return !failFile;
    }
    static bool Folder(const fs::path& p) {
        events.push_back("folder " + std::string(p == target.parent_path() ? "parent" : "other") +
                         " target=" + ReadFileBytes(target));
        return true;
    }
};

TEST(AtomicFile, FlushesTheFileBeforeTheRenameAndTheFolderAfterIt) {
    TempDir dir;
    SyncRecorder::target = dir.path() / "options.lua";
    std::ofstream(SyncRecorder::target) << "old";
    const StorageSync installed = CurrentStorageSync();
    // The braces fill the file-flush hook and then the folder-flush hook.
    SetStorageSync({&SyncRecorder::File, &SyncRecorder::Folder});

    SyncRecorder::events.clear();
    EXPECT_TRUE(WriteFileAtomically(SyncRecorder::target, "new"));
    // The temporary file is flushed while the target still reads old, and the parent folder after
    // it reads new, so the rename falls between the two flushes.
    EXPECT_EQ(SyncRecorder::events, (std::vector<std::string>{"file temp target=old", "folder parent target=new"}));

    // A file that cannot be flushed is not renamed over the old one.
    SyncRecorder::failFile = true;
    EXPECT_FALSE(WriteFileAtomically(SyncRecorder::target, "newer"));
    SyncRecorder::failFile = false;
    SetStorageSync(installed);
    EXPECT_EQ(ReadFileBytes(SyncRecorder::target), "new");
    // Only options.lua remains: the temporary file of the failed write is gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(AtomicFile, StaleTemporaryFilesAreRemovedAndNothingElse) {
    TempDir dir;
    // Only names containing ".vantrel-tmp." followed by two numbers are stale: the .org copy and a
    // plain .tmp file must stay.
    for (const char* name : {"options.lua", "options.lua.org", "options.lua.vantrel-tmp.77-0",
                             "Export.lua.vantrel-tmp.1-2", "notes.tmp"})
        std::ofstream(dir.path() / name) << "x";
    RemoveStaleTempFiles(dir.path());
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path()))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"notes.tmp", "options.lua", "options.lua.org"}));
}

} // namespace
} // namespace vantrel
