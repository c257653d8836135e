// JPEG through WIC under Wine: known pictures encoded, decoded back by WIC's own decoder and
// compared, at two qualities; the caller's header bytes kept; bad pictures refused.
#include "platform/windows/capture/WicJpegEncoder.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <wincodec.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

namespace vantrel::windows_platform {
namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels; // blue, green, red, ignored

    ImageView View() const { return {pixels.data(), width, height, width * 4}; }
};

// Four flat quarters (red, green, blue, white) with a diagonal grey ramp across the lower half:
// flat areas show the colours, the ramp's detail is what a lower quality gives up.
Picture Cockpit(int width, int height) {
    Picture p{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* px = &p.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            const bool right = x >= width / 2, bottom = y >= height / 2;
            std::uint8_t r = 255, g = 255, b = 255;
            if (!bottom) r = right ? 0 : 255, g = right ? 255 : 0, b = 0;
            else if (!right) r = 0, g = 0, b = 255;
            if (bottom && (x + y) % 7 < 3) r = g = b = static_cast<std::uint8_t>((x * 5 + y * 3) % 256);
            px[0] = b, px[1] = g, px[2] = r, px[3] = 0x5A; // the fourth byte is ignored
        }
    return p;
}

// Pixels that no JPEG makes small: a fixed pseudo-random pattern.
Picture Noise(int width, int height) {
    Picture p{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
    std::uint32_t state = 12345;
    for (auto& byte : p.pixels) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 16);
    }
    return p;
}

// The file decoded by WIC's JPEG decoder into 32-bit pixels; empty when it is not a JPEG.
Picture Decode(const std::uint8_t* data, std::size_t size) {
    Picture out;
    IWICImagingFactory* factory = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                  reinterpret_cast<void**>(&factory))))
        return out;
    IWICStream* stream = nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICBitmapSource* converted = nullptr;
    GUID container{};
    UINT w = 0, h = 0;
    if (SUCCEEDED(factory->CreateStream(&stream)) &&
        SUCCEEDED(stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size))) &&
        SUCCEEDED(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, &decoder)) &&
        SUCCEEDED(decoder->GetContainerFormat(&container)) && container == GUID_ContainerFormatJpeg &&
        SUCCEEDED(decoder->GetFrame(0, &frame)) &&
        SUCCEEDED(::WICConvertBitmapSource(GUID_WICPixelFormat32bppBGR, frame, &converted)) &&
        SUCCEEDED(converted->GetSize(&w, &h))) {
        out.width = static_cast<int>(w);
        out.height = static_cast<int>(h);
        out.pixels.resize(static_cast<std::size_t>(w) * h * 4);
        if (FAILED(converted->CopyPixels(nullptr, w * 4, static_cast<UINT>(out.pixels.size()), out.pixels.data())))
            out = {};
    }
    for (IUnknown* p : {static_cast<IUnknown*>(converted), static_cast<IUnknown*>(frame),
                        static_cast<IUnknown*>(decoder), static_cast<IUnknown*>(stream), static_cast<IUnknown*>(factory)})
        if (p) p->Release();
    return out;
}

// The mean difference per colour channel, and the largest of the flat quarters' centres.
struct Difference {
    double mean = 0;
    int atCentres = 0;
};

Difference Compare(const Picture& a, const Picture& b) {
    Difference d;
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        if (i % 4 != 3) sum += std::abs(int(a.pixels[i]) - int(b.pixels[i]));
    d.mean = sum / (static_cast<double>(a.pixels.size()) * 3 / 4);
    for (auto [x, y] : {std::pair{a.width / 4, a.height / 4}, {a.width * 3 / 4, a.height / 4}})
        for (int c = 0; c < 3; ++c) {
            const std::size_t at = (static_cast<std::size_t>(y) * a.width + x) * 4 + c;
            d.atCentres = std::max(d.atCentres, std::abs(int(a.pixels[at]) - int(b.pixels[at])));
        }
    return d;
}

bool UnderWine() {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class ComThread {
public:
    ComThread() : joined_(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComThread() {
        if (SUCCEEDED(joined_)) ::CoUninitialize();
    }

private:
    HRESULT joined_;
};

TEST(WicJpegEncoder, KnownPicturesComeBackWithinToleranceAtTwoQualities) {
    ComThread com;
    // The size of an exported display in the default layout.
    const Picture cockpit = Cockpit(426, 461);
    constexpr std::size_t kHeader = 8;
    struct Encoded {
        int quality;
        std::vector<std::uint8_t> file;
    };
    std::vector<Encoded> runs = {{90, {}}, {20, {}}};
    WicJpegEncoder encoder;
    // On a thread of its own, as the frame pacing's, which has not joined COM.
    std::thread pacing([&] {
        for (Encoded& run : runs) {
            run.file.assign(kHeader, 0xAB);
            encoder.SetQuality(run.quality);
            ASSERT_TRUE(encoder.EncodeJpeg(cockpit.View(), run.file, kHeader)) << run.quality;
        }
    });
    pacing.join();

    for (const Encoded& run : runs) {
        ASSERT_GT(run.file.size(), kHeader + 4) << run.quality;
        EXPECT_EQ(std::vector<std::uint8_t>(run.file.begin(), run.file.begin() + kHeader),
                  std::vector<std::uint8_t>(kHeader, 0xAB));
        const Picture back = Decode(run.file.data() + kHeader, run.file.size() - kHeader);
        ASSERT_EQ(back.width, 426) << run.quality;
        ASSERT_EQ(back.height, 461) << run.quality;
        const Difference d = Compare(cockpit, back);
        EXPECT_LT(d.mean, run.quality >= 90 ? 8.0 : 20.0) << run.quality;
        EXPECT_LE(d.atCentres, run.quality >= 90 ? 6 : 16) << run.quality;
    }
    const std::size_t high = runs[0].file.size(), low = runs[1].file.size();
    if (UnderWine()) {
        // Wine's encoder takes the quality and uses its own fixed one (measured: the same bytes).
        EXPECT_EQ(low, high) << "Wine's encoder now honours the quality: expect the smaller file here too";
    } else {
        EXPECT_LT(low * 10, high * 7) << "quality 20 makes " << low << " bytes, quality 90 " << high;
        EXPECT_GT(Compare(cockpit, Decode(runs[1].file.data() + kHeader, low - kHeader)).mean,
                  Compare(cockpit, Decode(runs[0].file.data() + kHeader, high - kHeader)).mean);
    }
}

TEST(WicJpegEncoder, APictureLargerThanTheFirstRoomIsEncodedAgainWholeAndBadPicturesAreRefused) {
    ComThread com;
    WicJpegEncoder encoder;
    encoder.SetQuality(100);
    const Picture noise = Noise(200, 150);
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(encoder.EncodeJpeg(noise.View(), file, 0));
    // Beyond the first try's room (a quarter of a byte a pixel): the retry made it whole.
    EXPECT_GT(file.size(), static_cast<std::size_t>(200 * 150 / 4 + 4096));
    const Picture back = Decode(file.data(), file.size());
    ASSERT_EQ(back.width, 200);
    EXPECT_LT(Compare(noise, back).mean, 60.0) << "not the picture given";

    file.assign(3, 7);
    ImageView narrow = noise.View();
    narrow.stride = narrow.width * 4 - 1;
    EXPECT_FALSE(encoder.EncodeJpeg(narrow, file, 3));
    EXPECT_FALSE(encoder.EncodeJpeg(ImageView{}, file, 3));
    EXPECT_EQ(file, std::vector<std::uint8_t>(3, 7));
}

} // namespace
} // namespace vantrel::windows_platform
