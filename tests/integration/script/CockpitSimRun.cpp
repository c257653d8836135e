/*
 * Runs tools/cockpit-sim under lua5.1 in lock-step with a test, over loopback UDP. The constructor
 * builds a fixture Saved Games folder, binds two loopback sockets, installs the export script
 * aimed at the first one (server_) and hooks it into Export.lua. Start forks the simulator and
 * learns its control port from the first line it prints. Control sends commands from the second
 * socket (control_) and waits for one answer. Step runs frames and then drains server_,
 * remembering the script's source port so that SendToScript can answer from server_.
 */
#include "CockpitSimRun.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantrel::test {
namespace fs = std::filesystem;

namespace {
// Both the program that execvp searches for in PATH and argv[0]. Available probes the same
// interpreter name.
const char* const kLua = "lua5.1";

// Port 0 lets the kernel choose a free port, which getsockname reads back. On failure the result
// is -1 and `port` is left as it was.
int BoundLoopbackSocket(int& port) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(addr.sin_port);
    return fd;
}

// True only when the whole datagram was accepted in one send.
bool SendTo(int fd, int port, const std::string& text) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    return ::sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr) ==
           static_cast<ssize_t>(text.size());
}

// One datagram within `timeoutMs`, with its sender's port.
bool Receive(int fd, int timeoutMs, std::string& out, int* fromPort = nullptr) {
    pollfd p{fd, POLLIN, 0};
    // A zero return means a time-out and a negative one an error; both count as no datagram.
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    // 65536 bytes is more than any UDP payload, so a datagram is never cut short.
    char buffer[65536];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return false;
    out.assign(buffer, static_cast<std::size_t>(n));
    if (fromPort) *fromPort = ntohs(from.sin_port);
    return true;
}

// Cuts at most eight comma fields, so commas inside the payload stay in `data`. For example,
// "dcsworld,2,0,1,4,2,20,1,0" gives stype 1, dtype 4, plane 2, device 20, size 1 and data "0".
ScriptMessage Parse(const std::string& raw) {
    ScriptMessage m;
    m.raw = raw;
    std::vector<std::string> fields;
    std::size_t pos = 0;
    while (fields.size() < 8) {
        std::size_t comma = raw.find(',', pos);
        if (comma == std::string::npos) {
            fields.push_back(raw.substr(pos));
            pos = raw.size();
            break;
        }
        fields.push_back(raw.substr(pos, comma - pos));
        pos = comma + 1;
    }
    // A missing field becomes -1; a field that is not a number becomes 0 through atoi.
    auto num = [&](std::size_t i) { return i < fields.size() ? std::atoi(fields[i].c_str()) : -1; };
    m.stype = num(3);
    m.dtype = num(4);
    m.plane = num(5);
    m.device = num(6);
    m.size = num(7);
    // When the text ends inside the eighth field, pos equals the size, so data stays empty, as for
    // "dcsworld,2,0,1,8,2,0,0".
    if (fields.size() == 8 && pos < raw.size()) m.data = raw.substr(pos);
    return m;
}
} // namespace

bool CockpitSimRun::Available() {
    return std::system("lua5.1 -e 'require(\"socket\")' >/dev/null 2>&1") == 0;
}

CockpitSimRun::CockpitSimRun() {
    // The subfolders are created before the installer runs.
    target_.savedGamesFolder = dir_.path() / "Saved Games" / "DCS";
    for (const char* sub : {"Config", "Logs", "Missions", "MissionEditor"})
        fs::create_directories(target_.savedGamesFolder / sub);
    target_.savedGamesValid = true;
    int port = 0;
    // The installed script is given this port, so everything it sends arrives on server_.
    server_ = BoundLoopbackSocket(port);
    int ownControlPort = 0;
    control_ = BoundLoopbackSocket(ownControlPort);
    // The steps run in order: folders, then the script with the port, then the Export.lua hook.
    PrepareScriptFolders(target_);
    InstallScript(target_, port);
    SetExportHook(target_, true);
}

CockpitSimRun::~CockpitSimRun() {
    // When Control("stop") is answered, it reaps the child itself. Otherwise the loop polls for up
    // to 100 × 20 ms = 2 s before SIGKILL.
    if (child_ > 0) {
        Control("stop");
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(child_, nullptr, WNOHANG) == child_) {
                child_ = -1;
                break;
            }
            ::usleep(20000);
        }
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
    }
    if (server_ >= 0) ::close(server_);
    if (control_ >= 0) ::close(control_);
}

bool CockpitSimRun::Start(const std::vector<std::string>& extraArgs) {
    int out[2];
    // O_CLOEXEC keeps the pipe out of other children. dup2 gives the child a stdout without that
    // flag.
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    const std::string sim = std::string(VANTREL_SOURCE_DIR) + "/tools/cockpit-sim/cockpit-sim.lua";
    std::vector<std::string> args = {kLua,        sim, "--saved-games", target_.savedGamesFolder.string(),
                                     "--control", "0"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    child_ = ::fork();
    if (child_ == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execvp(kLua, argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    // Reads until a newline arrives, the pipe closes, or 10 s pass with no output. Anything after
    // the first line is discarded.
    while (line.find('\n') == std::string::npos && ::poll(&p, 1, 10000) > 0) {
        char c[64];
        ssize_t n = ::read(out[0], c, sizeof c);
        if (n <= 0) break;
        line.append(c, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    // For example, "CONTROL 40123\n" gives controlPort_ 40123. Any other first line means the
    // start failed.
    if (line.rfind("CONTROL ", 0) != 0) return false;
    controlPort_ = std::atoi(line.c_str() + 8);
    return controlPort_ > 0;
}

std::string CockpitSimRun::Control(const std::string& command) {
    // Returns "" without a control port, on a failed send, or after 20 s with no answer.
    if (controlPort_ == 0 || !SendTo(control_, controlPort_, command)) return {};
    std::string answer;
    if (!Receive(control_, 20000, answer)) return {};
    // The simulator exits after "stop", so it is reaped here and the destructor has nothing left
    // to wait for.
    if (command == "stop") {
        ::waitpid(child_, nullptr, 0);
        child_ = -1;
    }
    return answer;
}

std::vector<ScriptMessage> CockpitSimRun::Drain() {
    std::vector<ScriptMessage> out;
    std::string raw;
    int from = 0;
    // Loopback delivers before the control answer in practice; the quiet period covers the rest.
    while (Receive(server_, 30, raw, &from)) {
        scriptPort_ = from;
        out.push_back(Parse(raw));
    }
    return out;
}

std::vector<ScriptMessage> CockpitSimRun::Step(int frames) {
    std::string answer = Control("step " + std::to_string(frames));
    // When the step is not acknowledged with "ok", nothing is drained and any datagrams are left
    // for the next call.
    if (answer.rfind("ok", 0) != 0) return {};
    return Drain();
}

bool CockpitSimRun::SendToScript(const std::string& text) {
    return scriptPort_ != 0 && SendTo(server_, scriptPort_, text);
}

void CockpitSimRun::CloseServer() {
    if (server_ >= 0) ::close(server_);
    server_ = -1;
}

std::string CockpitSimRun::Log() const {
    return ReadFileBytes(target_.savedGamesFolder / "Logs" / "sondrel.log");
}

} // namespace vantrel::test
