// The program with an ICP device on a pseudo-terminal: the test is the device. It asks for LCD
// lines and sends keys and wheel turns the way the board does, while cockpit-sim flies the
// F-16C with a captured DED page and records the clickable actions it receives.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <map>
#include <sstream>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>

#include "ChildProcess.h"
#include "PrivateNetwork.h"
#include "ProgramEnvironment.h"
#include "PtyPair.h"
#include "TestSupport.h"
#include "core/app/DemoInstallation.h"
#include "core/cockpit/DedRenderer.h"
#include "core/cockpit/IndicationParser.h"
#include "core/protocol/ProtocolCodes.h"
#include "core/serial/IcpLcd.h"

#ifdef VANTREL_PROGRAM

using namespace std::chrono_literals;

namespace vantrel::test {
namespace {

// Writes the program's settings file with the "Serial" setting before it starts.
void WriteSerialSetting(const std::filesystem::path& configHome, const std::string& setting) {
    std::filesystem::create_directories(configHome / "Morvane");
    std::ofstream out(configHome / "Morvane" / "Vantrel.conf");
    out << "[Settings]\nSerial=\"" << setting << "\"\n";
}

std::string LcdOf(int plane, const DedScreen& ded, int first, int last) {
    std::string out;
    for (int n = first; n <= last; ++n) {
        IcpLine line = MakeIcpLine(plane, n, ded, nullptr);
        out.append(line.begin(), line.end());
    }
    return out;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Program {
    TempDir home;
    DemoInstallation install;
    std::map<std::string, std::string> env;
    std::unique_ptr<ChildProcess> process;

    // Starts the program and waits for the ICP row it should come to: the step shows "N/A"
    // first and then, when the setting names a port, "StandBy" with the port.
    // asNobody: the program runs as the unprivileged user 65534, who then owns the test's folder.
    bool Start(const std::string& serialSetting, const std::string& row, bool asNobody = false) {
        if (!DemoInstallation::Create(home.path() / "pilot", install)) return false;
        env = ProgramEnvironment(home.path(), install.home);
        WriteSerialSetting(home.path() / "config", serialSetting);
        std::vector<std::string> command;
        if (asNobody) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path()))
                if (::lchown(entry.path().c_str(), 65534, 65534) != 0) return false;
            if (::chown(home.path().c_str(), 65534, 65534) != 0) return false;
            command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        }
        command.insert(command.end(), {VANTREL_PROGRAM, "--headless"});
        process = std::make_unique<ChildProcess>(command, env);
        return process->WaitForLine("STATUS 9 ICP " + row, 30s);
    }
    std::string IcpRow() const {
        if (!process) return {};
        for (auto it = process->Lines().rbegin(); it != process->Lines().rend(); ++it)
            if (it->find("STATUS 9 ICP") != std::string::npos) return *it;
        return {};
    }
    ~Program() {
        if (process) {
            process->Signal(SIGTERM);
            process->Wait(20s);
        }
    }
};

TEST(IcpProgram, DedLinesGoToTheDeviceAndItsKeysPressUfcButtons) {
    std::string why;
    if (!EnterPrivateNetwork(&why)) GTEST_SKIP() << why;
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    Program program;
    ASSERT_TRUE(program.Start("ICP emulator (" + pty.Path() + ")", "| StandBy | ICP emulator (" + pty.Path() + ")"))
        << program.IcpRow();

    // Before a plane is known the LCD shows the notice. The port opens just after the row shows
    // it, so the first answer is waited for.
    ASSERT_TRUE(pty.Send("@4LCD1"));
    EXPECT_EQ(pty.Receive(24, 30s), "   UNSUPPORTED PLANE    ");

    const std::string clicks = (program.home.path() / "clicks.txt").string();
    ChildProcess sim({"/usr/bin/lua5.1", VANTREL_SOURCE_DIR "/tools/cockpit-sim/cockpit-sim.lua", "--saved-games",
                      program.install.savedGames.string(), "--aircraft", "F-16C_50", "--indication",
                      "6=" + TestDataPath("indication/f16c_COM_2.txt").string(), "--realtime", "--rate", "30",
                      "--record", clicks},
                     program.env);
    ASSERT_TRUE(program.process->WaitForLine("PLANE 6 ", 30s));

    // The DED page as the program renders it, in the LCD's font.
    auto list = ParseIndicationText(ReadFileBytes(TestDataPath("indication/f16c_COM_2.txt")));
    ASSERT_TRUE(list);
    DedScreen ded;
    ASSERT_TRUE(RenderDedPage(*list, ded));
    const std::string page = LcdOf(PlaneId::F16C, ded, 0, 4);
    std::string lcd;
    for (int i = 0; i < 100 && lcd != page; ++i) {
        ASSERT_TRUE(pty.Send("@4LCD6"));
        lcd = pty.Receive(120);
        if (lcd != page) std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(lcd, page);

    // Two requests in one write, and one request split over two writes: all answered.
    ASSERT_TRUE(pty.Send("@4LCD0@4LCD4"));
    EXPECT_EQ(pty.Receive(48), page.substr(0, 24) + page.substr(96, 24));
    ASSERT_TRUE(pty.Send("@4LC"));
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(pty.Send("D2"));
    EXPECT_EQ(pty.Receive(24), page.substr(48, 24));
    ASSERT_TRUE(pty.Send("@4LCD5"));
    EXPECT_EQ(pty.Receive(1, 300ms), "");

    // A key pressed and released in one write, another released in a write of its own that is
    // split, and a wheel turn: every one arrives in the cockpit as a clickable action.
    ASSERT_TRUE(pty.Send("$6[20,1]$6[20,0]"));
    ASSERT_TRUE(pty.Send("$6[07,1]$6[0"));
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(pty.Send("7,0]#6[01,06"));
    // The cockpit carries out each control's actions in order (a release a frame after its
    // press); other controls are not held back, so the controls' actions may interleave.
    const std::map<std::string, std::vector<std::string>> expected = {
        {"17 3031", {"-1", "0"}}, {"17 3004", {"1", "0"}}, {"17 3020", {"0.5"}}};
    std::map<std::string, std::vector<std::string>> got;
    std::size_t actions = 0;
    for (int i = 0; i < 100 && actions < 5; ++i) {
        std::this_thread::sleep_for(100ms);
        got.clear();
        actions = 0;
        std::istringstream in(ReadFile(clicks));
        for (std::string line; std::getline(in, line);) {
            // "<model time> <device> <command> <value>": the time varies.
            std::istringstream fields(line);
            std::string time, device, command, value;
            fields >> time >> device >> command >> value;
            got[device + " " + command].push_back(value);
            ++actions;
        }
    }
    EXPECT_EQ(got, expected);

    // The device goes away: the program stays up and answers nothing more.
    pty.CloseMaster();
    program.process->Signal(SIGTERM);
    EXPECT_EQ(program.process->Wait(20s), 0);
    program.process.reset();
}

TEST(IcpProgram, FormsOfTheSerialSetting) {
    std::string why;
    if (!EnterPrivateNetwork(&why)) GTEST_SKIP() << why;
    struct Case {
        std::string setting;  // "<pty>" stands for the case's pseudo-terminal
        std::string row;      // what the ICP row comes to
        bool connects;
    };
    const Case cases[] = {
        {"Off", "| N/A | ...", false},
        // No board on this machine (none is listed by udev): Auto finds nothing.
        {"Auto", "| N/A | ...", false},
        {"ICP emulator (<pty>)", "| StandBy | ICP emulator (<pty>)", true},
        {"<pty>", "| StandBy | <pty>", true},
        // A port that never opens is a failure that says why, not "StandBy".
        {"Arduino Due (ttyACM97)", "| N/A | ttyACM97 is not connected.", false},
        {"x (/etc/hostname)", "| N/A | /etc/hostname is not a serial device.", false},
    };
    for (const Case& c : cases) {
        // A pseudo-terminal of its own for each case: one that an earlier case's program closed
        // reads as hung up until the next program opens it, and a request written while no
        // program listened would still wait in it and be answered in a later case.
        PtyPair pty;
        ASSERT_TRUE(pty.Ok());
        auto withPty = [&](std::string text) {
            if (const auto at = text.find("<pty>"); at != std::string::npos) text.replace(at, 5, pty.Path());
            return text;
        };
        const std::string setting = withPty(c.setting);
        Program program;
        ASSERT_TRUE(program.Start(setting, withPty(c.row))) << setting << ": " << program.IcpRow();
        ASSERT_TRUE(pty.Send("@4LCD2"));
        // The port opens just after the row shows it, so the answer is waited for; silence is
        // judged after a shorter wait.
        EXPECT_EQ(pty.Receive(24, c.connects ? 30s : 1500ms), c.connects ? "          OR            " : "")
            << setting;
    }
}

// The usual first run on a desktop: the user is not in the group that owns the device node. The
// program runs as an unprivileged user; the pseudo-terminal belongs to root and the tty group.
TEST(IcpProgram, APortTheUserMayNotOpenSaysWhichGroupOwnsIt) {
    std::string why;
    if (!EnterPrivateNetwork(&why)) GTEST_SKIP() << why;
    if (::geteuid() != 0 || !std::filesystem::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "needs root and setpriv to start the program as another user";
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    // The node's group as this system's pseudo-terminals have it ("tty" on most, "root" in some
    // containers).
    struct stat node{};
    ASSERT_EQ(::stat(pty.Path().c_str(), &node), 0);
    const group* owner = ::getgrgid(node.st_gid);
    ASSERT_NE(owner, nullptr);
    const std::string group = owner->gr_name;
    Program program;
    const std::string row = "| N/A | " + pty.Path() + ": permission denied. The port belongs to the group \"" + group + "\"";
    ASSERT_TRUE(program.Start("ICP emulator (" + pty.Path() + ")", row, true)) << program.IcpRow();
    EXPECT_NE(program.IcpRow().find("sudo usermod -aG " + group + " $USER"), std::string::npos) << program.IcpRow();
    // Nothing was opened: the device hears nothing.
    ASSERT_TRUE(pty.Send("@4LCD2"));
    EXPECT_EQ(pty.Receive(24, 1500ms), "");
}

} // namespace
} // namespace vantrel::test

#endif
