// The program's own path after an update replaced its file while it ran.
#include "ChildProcess.h"
#include "TestSupport.h"
#include "platform/linux/ProgramPaths.h"
#include "platform/linux/ProgramReplacement.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <thread>

namespace vantrel {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string ExeLink(int pid) {
    std::error_code ec;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
}

// A running copy of a program whose file an update replaces: the kernel's link to it then
// ends in " (deleted)", and the installed path is the one the new file has.
TEST(ProgramPaths, AProgramReplacedWhileRunningIsNamedByItsInstalledPath) {
    test::TempDir dir;
    const fs::path program = dir.path() / "vantrel";
    fs::copy_file("/bin/sleep", program);
    test::ChildProcess running({program.string(), "30"});
    ASSERT_TRUE(running.Started());
    for (int i = 0; i < 200 && ExeLink(running.Pid()) != program.string(); ++i) std::this_thread::sleep_for(5ms);
    ASSERT_EQ(ExeLink(running.Pid()), program.string());

    const fs::path update = dir.path() / "update";
    fs::copy_file("/bin/true", update);
    std::string error;
    ASSERT_TRUE(linux_platform::ReplaceProgramFile(update.string(), program.string(), nullptr, error)) << error;
    const std::string link = ExeLink(running.Pid());
    ASSERT_EQ(link, program.string() + " (deleted)");
    EXPECT_EQ(linux_platform::InstalledPathFromExeLink(link), program.string());
}

TEST(ProgramPaths, OnlyTheKernelsMarkIsTakenOff) {
    test::TempDir dir;
    const fs::path named = dir.path() / "odd (deleted)";  // a file really named so
    std::ofstream(named) << "x";
    struct Case {
        std::string link;
        std::string installed;
    } cases[] = {
        {"/usr/bin/vantrel", "/usr/bin/vantrel"},
        {"/opt/Vantrel/vantrel (deleted)", "/opt/Vantrel/vantrel"},
        {named.string(), named.string()},
        {" (deleted)", " (deleted)"},
    };
    for (const Case& c : cases) EXPECT_EQ(linux_platform::InstalledPathFromExeLink(c.link), c.installed) << c.link;
}

}  // namespace
}  // namespace vantrel
