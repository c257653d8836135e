// Bytes per frame and encode time at each frame quality of the export settings (20 the default,
// 40, 60, 80), for one 426 x 461 display picture of two kinds:
//  - flat: the demo's picture (large flat colour fields, a bar and a counter strip), as the
//    simulator stand-in draws it;
//  - detailed: a display-like picture drawn here: dark background, a green grid and range rings,
//    rows of glyph-sized strokes along the edges, and a noisy radar-like gradient field.
// Counter bytes_per_frame is the JPEG's size; the encoder is the program's own.
#include <benchmark/benchmark.h>

#include "platform/linux/TurboJpegEncoder.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace vantrel {
namespace {

constexpr int kWidth = 426;
constexpr int kHeight = 461;

struct Picture {
    std::vector<std::uint8_t> bgrx = std::vector<std::uint8_t>(static_cast<std::size_t>(kWidth) * kHeight * 4);
    void Set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
        std::uint8_t* p = &bgrx[(static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4];
        p[0] = b;
        p[1] = g;
        p[2] = r;
    }
    ImageView View() const { return {bgrx.data(), kWidth, kHeight, kWidth * 4}; }
};

Picture Flat() {
    Picture p;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) p.Set(x, y, 0x00, 0x6E, 0x28);
    for (int y = 40; y < 210; ++y)
        for (int x = 180; x < 205; ++x) p.Set(x, y, 0xF0, 0xD0, 0x10);
    for (int y = kHeight - 12; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) p.Set(x, y, (x / 30) % 2 ? 0xFF : 0x00, (x / 30) % 2 ? 0xFF : 0x00, (x / 30) % 2 ? 0xFF : 0x00);
    return p;
}

Picture Detailed() {
    Picture p;
    std::uint32_t seed = 12345;
    auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>(seed >> 27); // 0..31
    };
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double d = std::hypot(x - kWidth / 2.0, y - kHeight * 0.8);
            const int field = d < 300 ? static_cast<int>(40 * (1 + std::sin(d / 9.0)) / 2) + noise() : noise() / 4;
            p.Set(x, y, 0, static_cast<std::uint8_t>(field), static_cast<std::uint8_t>(field / 3));
        }
    for (int x = 0; x < kWidth; x += 53)
        for (int y = 0; y < kHeight; ++y) p.Set(x, y, 0x30, 0xC0, 0x30);
    for (int ring = 80; ring < 400; ring += 80)
        for (int a = 0; a < 2000; ++a) {
            const double t = a * 3.14159 / 2000;
            p.Set(static_cast<int>(kWidth / 2.0 + ring * std::cos(t)), static_cast<int>(kHeight * 0.8 - ring * std::sin(t)),
                  0x40, 0xFF, 0x40);
        }
    // Legends: 5 x 7 glyph strokes in rows along the top and bottom edges and both sides.
    for (int row : {4, 14, kHeight - 22, kHeight - 12})
        for (int x = 8; x < kWidth - 8; x += 7)
            for (int dy = 0; dy < 7; ++dy)
                for (int dx = 0; dx < 5; ++dx)
                    if (((x * 7 + dy * 3 + dx) % 5) < 2) p.Set(x + dx, row + dy, 0xE0, 0xFF, 0xE0);
    return p;
}

void BM_FrameBytesAtQuality(benchmark::State& state, bool detailed) {
    const Picture picture = detailed ? Detailed() : Flat();
    TurboJpegEncoder encoder;
    encoder.SetQuality(static_cast<int>(state.range(0)));
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        if (!encoder.EncodeJpeg(picture.View(), out, 28)) state.SkipWithError("encode failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes_per_frame"] = static_cast<double>(out.size() - 28);
}

BENCHMARK_CAPTURE(BM_FrameBytesAtQuality, flat, false)->Arg(20)->Arg(40)->Arg(60)->Arg(80);
BENCHMARK_CAPTURE(BM_FrameBytesAtQuality, detailed, true)->Arg(20)->Arg(40)->Arg(60)->Arg(80);

} // namespace
} // namespace vantrel
