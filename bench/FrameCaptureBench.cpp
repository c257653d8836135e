// Frames of the exported displays on a private Xvfb, 1920 x 1080, MFCD area 426 x 922 in the
// top-right corner (the default layout):
//  - BM_CaptureAndEncodeAgainstFloor/reads: the program's capture engine and encoder per tick,
//    against the floor, XShmGetImage of the two display rectangles of the root plus tjCompress2 of
//    each and nothing else, measured alternately in the same run; the engine reads the simulator's
//    window (its redirected pixmap, reads=1, with a compositor announced) or the root (reads=0, as
//    on X11 without a compositor);
//  - BM_SimulatorFrameRedirected/redirected: what automatic redirection costs the simulator: a
//    whole 1920 x 1080 window drawn and shown, the X server's CPU per frame, with and without;
//  - BM_TickUnchanged: one whole tick while the screen does not change (compare, re-send);
//  - BM_StreamAt30: the pacing thread at 30 per second to 2 loopback clients while the simulator's
//    window animates both displays, 5 s; CPU of this process (the clients' reading excluded);
//  - BM_FfmpegAt30: ffmpeg -f x11grab of the same rectangle encoding MJPEG at 30 per second, 5 s;
//    the CPU of the ffmpeg process.
// p50 and p99 are per tick in microseconds; cpu_percent is of one core.
#include "core/capture/FrameStreaming.h"
#include "platform/linux/TurboJpegEncoder.h"
#include "platform/linux/XShmScreenCapture.h"

#include "ChildProcess.h"
#include "TestXServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xcomposite.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using vantrel::test::ChildProcess;
using vantrel::test::TestXServer;

namespace vantrel {
namespace {

const RectI kFirst{1494, 0, 1920, 461};
const RectI kSecond{1494, 461, 1920, 922};

// One X server for the whole run, with the simulator's window drawing both displays.
struct Screen {
    TestXServer server{1920, 1080};
    std::unique_ptr<ChildProcess> window;

    Screen() {
        if (!server.Running()) return;
        window = std::make_unique<ChildProcess>(
            std::vector<std::string>{VANTREL_SIM_WINDOW, "--display", server.Name(), "--size", "1920x1080",
                                     "--mfcd1", "1494,0,426,461", "--mfcd2", "1494,461,426,461", "--fps", "30"});
        window->WaitForLine("WINDOW", 10s);
        std::this_thread::sleep_for(300ms);
    }
};

Screen& TheScreen() {
    static Screen screen;
    return screen;
}

void Percentiles(benchmark::State& state, std::vector<double>& us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

double CpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The floor: XShmGetImage of the two rectangles into segments of its own and tjCompress2 of each.
struct Floor {
    Display* d = nullptr;
    XShmSegmentInfo info[2]{};
    XImage* images[2]{};
    tjhandle tj = nullptr;
    std::vector<unsigned char> out;

    explicit Floor(const std::string& name) {
        d = XOpenDisplay(name.c_str());
        const int s = DefaultScreen(d);
        for (int i = 0; i < 2; ++i) {
            images[i] = XShmCreateImage(d, DefaultVisual(d, s), static_cast<unsigned>(DefaultDepth(d, s)), ZPixmap,
                                        nullptr, &info[i], 426, 461);
            info[i].shmid =
                shmget(IPC_PRIVATE, static_cast<size_t>(images[i]->bytes_per_line) * 461, IPC_CREAT | 0600);
            info[i].shmaddr = images[i]->data = static_cast<char*>(shmat(info[i].shmid, nullptr, 0));
            shmctl(info[i].shmid, IPC_RMID, nullptr);
            XShmAttach(d, &info[i]);
        }
        tj = tjInitCompress();
        out.resize(tjBufSize(426, 461, TJSAMP_420));
    }
    ~Floor() {
        tjDestroy(tj);
        for (int i = 0; i < 2; ++i) {
            XShmDetach(d, &info[i]);
            shmdt(info[i].shmaddr);
            images[i]->data = nullptr;
            XDestroyImage(images[i]);
        }
        XCloseDisplay(d);
    }
    void Tick() {
        const RectI rects[2] = {kFirst, kSecond};
        for (int i = 0; i < 2; ++i) {
            XShmGetImage(d, DefaultRootWindow(d), images[i], rects[i].left, rects[i].top, AllPlanes);
            unsigned char* dst = out.data();
            unsigned long size = out.size();
            tjCompress2(tj, reinterpret_cast<unsigned char*>(images[i]->data), 426, images[i]->bytes_per_line, 461,
                        TJPF_BGRX, &dst, &size, TJSAMP_420, 20, TurboJpegEncoder::Flags());
            benchmark::DoNotOptimize(size);
        }
    }
};

// The two alternate tick by tick, so that both see the same load of the machine.
void BM_CaptureAndEncodeAgainstFloor(benchmark::State& state) {
    Screen& screen = TheScreen();
    if (!screen.server.Running()) return state.SkipWithError("no Xvfb");
    Floor floor(screen.server.Name());
    const bool window = state.range(0) != 0;
    // The window is read where a compositor runs: one is announced for as long as this runs.
    Display* compositor = XOpenDisplay(screen.server.Name().c_str());
    if (window) {
        const Window owner = XCreateSimpleWindow(compositor, DefaultRootWindow(compositor), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(compositor, XInternAtom(compositor, "_NET_WM_CM_S0", False), owner, CurrentTime);
        XSync(compositor, False);
    }
    struct Closer {
        Display* d;
        ~Closer() { XCloseDisplay(d); }
    } closeCompositor{compositor};
    XShmScreenCapture capture(screen.server.Name(), {}, window ? XShmScreenCapture::kSimulatorTitle : "no such window");
    TurboJpegEncoder encoder;
    if (!capture.Setup({kFirst, kSecond}, {0, 0, 1920, 1080})) return state.SkipWithError("set-up failed");
    if (capture.ReadsFrom() != (window ? XShmScreenCapture::Reads::Window : XShmScreenCapture::Reads::Root))
        return state.SkipWithError("the capture reads from elsewhere");
    std::vector<std::uint8_t> buffer;
    std::vector<double> ours, base, oursCpu, baseCpu;
    auto measure = [](auto&& work, std::vector<double>& wall, std::vector<double>& cpu) {
        const double c0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const auto t0 = std::chrono::steady_clock::now();
        work();
        wall.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        cpu.push_back((CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - c0) * 1e6);
    };
    auto floorTick = [&] { floor.Tick(); };
    auto ourTick = [&] {
        capture.CaptureDesktop();
        for (std::size_t i = 0; i < 2; ++i) encoder.EncodeJpeg(capture.Image(i), buffer, 28);
    };
    bool floorFirst = true;
    for (auto _ : state) {
        // Which goes first changes every tick, so neither always follows the other's server work.
        if (floorFirst) {
            measure(floorTick, base, baseCpu);
            measure(ourTick, ours, oursCpu);
        } else {
            measure(ourTick, ours, oursCpu);
            measure(floorTick, base, baseCpu);
        }
        floorFirst = !floorFirst;
    }
    auto pct = [](std::vector<double>& v, int p) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, v.size() * static_cast<size_t>(p) / 100)];
    };
    state.counters["p50_us"] = pct(ours, 50);
    state.counters["p99_us"] = pct(ours, 99);
    state.counters["floor_p50_us"] = pct(base, 50);
    state.counters["floor_p99_us"] = pct(base, 99);
    state.counters["p50_ratio"] = pct(ours, 50) / pct(base, 50);
    state.counters["cpu_p50_us"] = pct(oursCpu, 50);
    state.counters["floor_cpu_p50_us"] = pct(baseCpu, 50);
    state.counters["cpu_p50_ratio"] = pct(oursCpu, 50) / pct(baseCpu, 50);
}
BENCHMARK(BM_CaptureAndEncodeAgainstFloor)->ArgName("reads")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(1000);

double ProcessCpuMs(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(line.substr(close + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;
    unsigned long user = 0, system = 0;
    fields >> user >> system;
    return static_cast<double>(user + system) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void BM_SimulatorFrameRedirected(benchmark::State& state) {
    // A server of its own, so that nothing else draws on it while it is measured.
    TestXServer server(1920, 1080);
    if (!server.Running()) return state.SkipWithError("no Xvfb");
    Display* d = XOpenDisplay(server.Name().c_str());
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1920, 1080, 0, 0, 0);
    XMapWindow(d, w);
    const Pixmap back = XCreatePixmap(d, w, 1920, 1080, static_cast<unsigned>(DefaultDepth(d, DefaultScreen(d))));
    XGCValues values{};
    values.graphics_exposures = False;
    GC gc = XCreateGC(d, w, GCGraphicsExposures, &values);
    if (state.range(0) != 0) XCompositeRedirectWindow(d, w, CompositeRedirectAutomatic);
    XSync(d, False);
    std::vector<double> us;
    unsigned long colour = 0;
    const double cpu0 = ProcessCpuMs(server.Pid());
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        XSetForeground(d, gc, colour += 0x010203);
        XFillRectangle(d, back, gc, 0, 0, 1920, 1080);
        XCopyArea(d, back, w, gc, 0, 0, 1920, 1080, 0, 0);
        XSync(d, False);
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    // The server shows a redirected window's damage when it goes idle: after the last reply.
    std::this_thread::sleep_for(300ms);
    state.counters["server_cpu_ms_per_frame"] = (ProcessCpuMs(server.Pid()) - cpu0) / static_cast<double>(us.size());
    Percentiles(state, us);
    XFreeGC(d, gc);
    XFreePixmap(d, back);
    XCloseDisplay(d);
}
BENCHMARK(BM_SimulatorFrameRedirected)->ArgName("redirected")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(1000);

// Hands each frame to its clients over loopback sockets that threads of their own drain.
class SocketSink : public FrameSink {
public:
    SocketSink() {
        for (int i = 0; i < 2; ++i) {
            int pair[2];
            socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
            write_[i] = pair[0];
            readers_.emplace_back([this, fd = pair[1], i] {
                std::vector<char> buffer(1 << 16);
                while (::read(fd, buffer.data(), buffer.size()) > 0) {
                }
                readerCpu_[i] = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
                ::close(fd);
            });
        }
    }
    ~SocketSink() override { Close(); }
    void Close() {
        for (int& fd : write_)
            if (fd >= 0) {
                ::close(fd);
                fd = -1;
            }
        for (auto& t : readers_)
            if (t.joinable()) t.join();
    }
    double ReaderCpu() const { return readerCpu_[0] + readerCpu_[1]; }
    std::atomic<std::uint64_t> frames{0};

    void CollectSubscribers(std::int64_t, FrameAudience& audience) override {
        audience.first.push_back(nullptr);
        audience.second.push_back(nullptr);
    }
    void SendFrame(const FrameClients&, std::uint16_t, const FrameMessage& message) override {
        for (int fd : write_) {
            const std::uint8_t* p = message->data();
            std::size_t left = message->size();
            while (left > 0) {
                const ssize_t n = ::write(fd, p, left);
                if (n <= 0) return;
                p += n;
                left -= static_cast<std::size_t>(n);
            }
        }
        frames.fetch_add(1);
    }

private:
    int write_[2] = {-1, -1};
    double readerCpu_[2] = {0, 0};
    std::vector<std::thread> readers_;
};

void BM_TickUnchanged(benchmark::State& state) {
    Screen& screen = TheScreen();
    if (!screen.server.Running()) return state.SkipWithError("no Xvfb");
    // A still screen: the window is stopped while this runs.
    screen.window->Signal(SIGSTOP);
    std::this_thread::sleep_for(100ms);
    XShmScreenCapture capture(screen.server.Name());
    TurboJpegEncoder encoder;
    SocketSink sink;
    FrameStreaming::Dependencies deps{&capture, &encoder, &sink, [] { return 6; }, [] { return 1; }, {}, {}};
    FrameStreaming frames(std::move(deps));
    CaptureTarget target;
    target.mfcdArea = {1494, 0, 1920, 922};
    frames.Start(target);
    frames.SendScreenFrames();
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        frames.SendScreenFrames();
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    Percentiles(state, us);
    state.counters["encodes"] = static_cast<double>(frames.EncodeCount());
    screen.window->Signal(SIGCONT);
}
BENCHMARK(BM_TickUnchanged)->Unit(benchmark::kMicrosecond)->Iterations(600);

void BM_StreamAt30(benchmark::State& state) {
    Screen& screen = TheScreen();
    if (!screen.server.Running()) return state.SkipWithError("no Xvfb");
    for (auto _ : state) {
        XShmScreenCapture capture(screen.server.Name());
        TurboJpegEncoder encoder;
        auto sink = std::make_unique<SocketSink>();
        FrameStreaming::Dependencies deps{&capture, &encoder, sink.get(), [] { return 6; }, [] { return 1; }, {}, {}};
        auto frames = std::make_unique<FrameStreaming>(std::move(deps));
        CaptureTarget target;
        target.mfcdArea = {1494, 0, 1920, 922};
        frames->Start(target);
        const double cpu0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const auto t0 = std::chrono::steady_clock::now();
        frames->SetCaptureRate(30);
        std::this_thread::sleep_for(5s);
        frames->StopPacing();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        sink->Close();
        const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0 - sink->ReaderCpu();
        state.counters["cpu_percent"] = 100.0 * cpu / wall;
        state.counters["frames_per_s"] = static_cast<double>(sink->frames.load()) / wall;
        state.counters["encodes_per_s"] = static_cast<double>(frames->EncodeCount()) / wall;
    }
}
BENCHMARK(BM_StreamAt30)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FfmpegAt30(benchmark::State& state) {
    Screen& screen = TheScreen();
    if (!screen.server.Running()) return state.SkipWithError("no Xvfb");
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            const std::string input = screen.server.Name() + "+1494,0";
            execlp("ffmpeg", "ffmpeg", "-nostdin", "-loglevel", "error", "-f", "x11grab", "-framerate", "30",
                   "-video_size", "426x922", "-i", input.c_str(), "-t", "5", "-c:v", "mjpeg", "-q:v", "8",
                   "-pix_fmt", "yuvj420p", "-vsync", "cfr", "-r", "30", "-f", "null", "-", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return state.SkipWithError("ffmpeg failed");
        const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        state.counters["cpu_percent"] = 100.0 * cpu / 5.0;
        state.counters["wall_s"] = wall;
    }
}
BENCHMARK(BM_FfmpegAt30)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace vantrel
