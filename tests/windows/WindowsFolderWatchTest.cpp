// The Export.lua watch on ReadDirectoryChangesW, under a folder with letters beyond ASCII.
#include "TestSupport.h"

#include "platform/windows/WindowsFolderWatch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace vantrel::windows_platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The watch's calls (on its thread), waited for by the test.
class Calls {
public:
    // Counts and wakes waiters under the lock, so a WaitFor that has just checked the count cannot
    // miss the wake.
    void Add() {
        std::lock_guard lock(mutex_);
        ++count_;
        arrived_.notify_all();
    }
    bool WaitFor(int count) {
        std::unique_lock lock(mutex_);
        // The predicate guards against spurious wakes; false after 10 seconds without reaching
        // count.
        return arrived_.wait_for(lock, 10s, [&] { return count_ >= count; });
    }
    int Count() {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    int count_ = 0;
};

// FILE_NOTIFY_INFORMATION records as ReadDirectoryChangesW writes them, each DWORD-aligned.
std::string Records(const std::vector<std::wstring>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::size_t start = out.size();
        // Sized for the fixed fields before FileName plus the name's bytes, with no terminator, as
        // the system writes them.
        std::string record(offsetof(FILE_NOTIFY_INFORMATION, FileName) + names[i].size() * 2, '\0');
        FILE_NOTIFY_INFORMATION info{};
        info.Action = FILE_ACTION_MODIFIED;
        info.FileNameLength = static_cast<DWORD>(names[i].size() * 2);
        std::memcpy(record.data(), &info, offsetof(FILE_NOTIFY_INFORMATION, FileName));
        std::memcpy(record.data() + offsetof(FILE_NOTIFY_INFORMATION, FileName), names[i].data(), names[i].size() * 2);
        // Rounds up to a multiple of 4. With a 12-byte header, "Export.lua" (20 bytes) stays at
        // 32, and "Export.lu" (18 bytes) grows from 30 to 32.
        record.resize((record.size() + 3) / 4 * 4, '\0');
        out += record;
        // Every record except the last gets NextEntryOffset set to its own padded length; the last
        // keeps 0, which ends the chain.
        if (i + 1 < names.size()) {
            const DWORD next = static_cast<DWORD>(out.size() - start);
            std::memcpy(out.data() + start, &next, sizeof next);
        }
    }
    return out;
}

TEST(WindowsFolderWatch, RecordsNameExportLuaInAnyLetterCase) {
    const std::string both = Records({L"other.lua", L"EXPORT.lua"});
    const struct {
        const char* what;
        std::string records;
        bool named;
    } cases[] = {
        {"Export.lua", Records({L"Export.lua"}), true},
        {"another file", Records({L"other.lua"}), false},
        {"second of two, other case", both, true},
        {"a longer name", Records({L"Export.lua.bak"}), false},
        {"a shorter name", Records({L"Export.lu"}), false},
        {"dropped by the system (too many at once)", "", true},
        {"cut within the second record", both.substr(0, both.size() - 6), false},
    };
    // An empty buffer counts as naming Export.lua, since the system leaves it empty when changes
    // overflowed and no name can be ruled out. A record cut short counts as naming nothing.
    for (const auto& c : cases)
        EXPECT_EQ(NamesExportLua(c.records), c.named) << c.what;
}

TEST(WindowsFolderWatch, TellsOfExportLuaInANonAsciiFolderAndEndsCleanly) {
    test::TempDir dir;
    const fs::path scripts = dir.path() / fs::path(L"M\u00fcller \u0414\u0438\u043c\u0430 \uc548\ub155") / "Scripts";
    fs::create_directories(scripts);
    Calls calls;
    {
        // No poll: every call here comes from ReadDirectoryChangesW itself.
        WindowsFolderWatch watch([&] { calls.Add(); }, INFINITE);
        // The test expects -1 here, meaning this watch hands out no descriptor to wait on.
        EXPECT_EQ(watch.ChangeDescriptor(), -1);
        ASSERT_TRUE(watch.Follow({scripts}));

        std::ofstream(scripts / "Export.lua") << "dofile('x')\n";
        ASSERT_TRUE(calls.WaitFor(1)) << "a new Export.lua was not told";
        EXPECT_TRUE(watch.TakeChanges());
        // The first take clears the pending change; a second take with no new event answers false.
        EXPECT_FALSE(watch.TakeChanges()) << "a change is taken once";

        const int before = calls.Count();
        fs::remove(scripts / "Export.lua");
        ASSERT_TRUE(calls.WaitFor(before + 1)) << "a removed Export.lua was not told";
        EXPECT_TRUE(watch.TakeChanges());

        // A folder that is not there is reported; the others are still followed.
        EXPECT_FALSE(watch.Follow({dir.path() / "absent", scripts}));
        const int again = calls.Count();
        std::ofstream(scripts / "new.tmp") << "-- an installer's file, then renamed in place\n";
        // Created under another name, then renamed to an upper-case name, so the rename alone must
        // be recognized, in any letter case.
        fs::rename(scripts / "new.tmp", scripts / "EXPORT.LUA");
        ASSERT_TRUE(calls.WaitFor(again + 1)) << "an Export.lua renamed into place was not told";
        EXPECT_TRUE(watch.TakeChanges());

        // An empty list stops following every folder, and counts as success.
        EXPECT_TRUE(watch.Follow({}));
    } // the watch's thread ends here, its pending read cancelled
    // The folder can go now: no handle of the watch is left open in it.
    std::error_code ec;
    // Succeeds only if the watch closed its directory handle; an open handle would keep the folder
    // from being removed.
    fs::remove_all(dir.path() / fs::path(L"M\u00fcller \u0414\u0438\u043c\u0430 \uc548\ub155"), ec);
    EXPECT_FALSE(ec) << ec.message();
}

} // namespace
} // namespace vantrel::windows_platform
