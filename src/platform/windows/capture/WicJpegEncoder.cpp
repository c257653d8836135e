#include "platform/windows/capture/WicJpegEncoder.h"

#include <windows.h>
#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <cstring>

namespace vantrel::windows_platform {

namespace {

template <typename T>
struct ComRef {
    T* p = nullptr;
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() { Reset(); }
    void Reset() {
        if (p) p->Release();
        p = nullptr;
    }
    T* operator->() const { return p; }
    T** operator&() { return &p; }
};

// The encoding thread's part of COM: its apartment and its imaging factory, released before the
// thread leaves the apartment at its end.
struct ThreadImaging {
    HRESULT joined = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ComRef<IWICImagingFactory> factory;

    ThreadImaging() {
        // A thread already in a single-threaded apartment keeps it; the factory works in either.
        if (SUCCEEDED(joined) || joined == RPC_E_CHANGED_MODE)
            ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                               reinterpret_cast<void**>(&factory));
    }
    ~ThreadImaging() {
        factory.Reset();
        if (SUCCEEDED(joined)) ::CoUninitialize();
    }
};

IWICImagingFactory* Factory() {
    thread_local ThreadImaging imaging;
    return imaging.factory.p;
}

// The largest file a picture of this size makes (as libjpeg-turbo bounds it for 4:4:4: six bytes
// a pixel of the padded picture, and room for the headers).
std::size_t WorstCaseSize(int width, int height) {
    const auto pad = [](int v) { return static_cast<std::size_t>((v + 15) / 16 * 16); };
    return pad(width) * pad(height) * 6 + 4096;
}

// What the first try is given: a quarter of a byte a pixel, more than a cockpit display's frame
// takes at the qualities the clients ask for.
std::size_t FirstTrySize(int width, int height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) / 4 + 4096;
}

} // namespace

bool WicJpegEncoder::EncodeJpeg(const ImageView& image, std::vector<std::uint8_t>& out, std::size_t offset) {
    if (image.Empty() || image.stride < image.width * 4) return false;
    // The buffer's room from earlier pictures is used first; a picture that does not fit is made
    // again with room for the largest it can be.
    const std::size_t room = out.capacity() > offset ? out.capacity() - offset : 0;
    const std::size_t first = std::max(room, FirstTrySize(image.width, image.height));
    if (EncodeInto(image, out, offset, first)) return true;
    const std::size_t worst = WorstCaseSize(image.width, image.height);
    return worst > first && EncodeInto(image, out, offset, worst);
}

bool WicJpegEncoder::EncodeInto(const ImageView& image, std::vector<std::uint8_t>& out, std::size_t offset,
                                std::size_t capacity) {
    IWICImagingFactory* factory = Factory();
    if (!factory || capacity > 0xFFFFFFFFu) return false;
    out.resize(offset + capacity);
    const auto fail = [&] {
        out.resize(offset);
        return false;
    };

    ComRef<IWICStream> stream;
    if (FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromMemory(out.data() + offset, static_cast<DWORD>(capacity))))
        return fail();
    ComRef<IWICBitmapEncoder> encoder;
    if (FAILED(factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, &encoder)) ||
        FAILED(encoder->Initialize(stream.p, WICBitmapEncoderNoCache)))
        return fail();
    ComRef<IWICBitmapFrameEncode> frame;
    ComRef<IPropertyBag2> options;
    if (FAILED(encoder->CreateNewFrame(&frame, &options))) return fail();
    PROPBAG2 name{};
    name.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
    VARIANT value;
    ::VariantInit(&value);
    value.vt = VT_R4;
    value.fltVal = static_cast<float>(std::clamp(quality_.load(), 1, 100)) / 100.0f;
    if (FAILED(options->Write(1, &name, &value)) || FAILED(frame->Initialize(options.p))) return fail();
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    if (FAILED(frame->SetSize(static_cast<UINT>(image.width), static_cast<UINT>(image.height))) ||
        FAILED(frame->SetPixelFormat(&format)) || format != GUID_WICPixelFormat24bppBGR)
        return fail();

    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 3;
    rows_.resize(rowBytes * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* from = image.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.stride);
        std::uint8_t* to = rows_.data() + static_cast<std::size_t>(y) * rowBytes;
        for (int x = 0; x < image.width; ++x, from += 4, to += 3) std::memcpy(to, from, 3);
    }
    if (FAILED(frame->WritePixels(static_cast<UINT>(image.height), static_cast<UINT>(rowBytes),
                                  static_cast<UINT>(rows_.size()), rows_.data())) ||
        FAILED(frame->Commit()) || FAILED(encoder->Commit()))
        return fail();

    // The stream stands after the last byte written.
    ULARGE_INTEGER end{};
    const LARGE_INTEGER zero{};
    if (FAILED(stream->Seek(zero, STREAM_SEEK_CUR, &end)) || end.QuadPart == 0 || end.QuadPart > capacity) return fail();
    out.resize(offset + static_cast<std::size_t>(end.QuadPart));
    // A whole file ends with the end-of-picture marker.
    if (out.size() < offset + 4 || out[out.size() - 2] != 0xFF || out.back() != 0xD9) return fail();
    return true;
}

} // namespace vantrel::windows_platform
