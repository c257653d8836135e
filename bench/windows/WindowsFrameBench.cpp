// One exported display's frame on Windows (or under Wine): the program's capture engine (DXGI
// duplication, else GDI) and WIC's JPEG encoder, per tick, for the 426 x 461 rectangle of the
// default layout's first display (1494,0 on a 1920 x 1080 desktop).
//   bench_windows_frames [<painted-window.exe>] [ticks]
// With the painted window (tests/windows/PaintedWindow.c) the rectangle shows its four colours;
// without it, whatever the desktop shows there. Prints p50 and p99 in microseconds of the
// capture, the encode and both, and the JPEG's size.
#include "platform/windows/capture/WicJpegEncoder.h"
#include "platform/windows/capture/WindowsScreenCapture.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace vantrel;
using namespace vantrel::windows_platform;

namespace {

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

} // namespace

int main(int argc, char** argv) {
    const RectI rect{1494, 0, 1494 + 426, 461};
    const int ticks = argc > 2 ? std::max(10, std::atoi(argv[2])) : 300;
    PROCESS_INFORMATION painted{};
    if (argc > 1) {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        std::string command = std::string("\"") + argv[1] + "\" \"Bench window\" 1494 0 426 461";
        if (!::CreateProcessA(argv[1], command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &painted)) {
            std::fprintf(stderr, "cannot start %s\n", argv[1]);
            return 1;
        }
        ::Sleep(2000);
    }
    std::string told;
    WindowsScreenCapture capture([&told](const std::string& why) { told = why; });
    WicJpegEncoder encoder;
    encoder.SetQuality(20);
    std::vector<std::uint8_t> file;
    if (!capture.Setup({rect}, rect)) {
        std::fprintf(stderr, "set-up failed\n");
        return 1;
    }
    std::vector<double> captureUs, encodeUs, totalUs;
    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < ticks; ++i) {
        const auto t0 = Clock::now();
        if (capture.CaptureDesktop() == CaptureStatus::Failed) capture.Setup({rect}, rect);
        const auto t1 = Clock::now();
        if (!encoder.EncodeJpeg(capture.Image(0), file, 16)) {
            std::fprintf(stderr, "encode failed\n");
            return 1;
        }
        const auto t2 = Clock::now();
        captureUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        encodeUs.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
        totalUs.push_back(std::chrono::duration<double, std::micro>(t2 - t0).count());
    }
    std::printf("engine: %s%s%s\n", capture.ReadsFrom() == WindowsScreenCapture::Reads::Duplication ? "DXGI" : "GDI",
                told.empty() ? "" : " - ", told.c_str());
    std::printf("ticks %d, JPEG %zu bytes\n", ticks, file.size() - 16);
    std::printf("capture  p50 %8.0f us  p99 %8.0f us\n", Percentile(captureUs, 0.5), Percentile(captureUs, 0.99));
    std::printf("encode   p50 %8.0f us  p99 %8.0f us\n", Percentile(encodeUs, 0.5), Percentile(encodeUs, 0.99));
    std::printf("together p50 %8.0f us  p99 %8.0f us\n", Percentile(totalUs, 0.5), Percentile(totalUs, 0.99));
    if (painted.hProcess) {
        ::TerminateProcess(painted.hProcess, 0);
        ::CloseHandle(painted.hThread);
        ::CloseHandle(painted.hProcess);
    }
    return 0;
}
