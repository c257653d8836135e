/*
 * Copies chosen desktop rectangles into CPU-side images through DXGI Desktop Duplication. Setup
 * sizes one black BGRA image per rectangle. It then makes a device, a duplication and per-piece
 * staging textures for each attached output the rectangles overlap. CaptureDesktop pulls a frame
 * from each output and copies the pieces through their staging textures into the images. Image
 * hands out views of those buffers. A failed set-up records its reason and whether retrying can
 * help, and releases what it made but keeps the images. CaptureDesktop refuses to run until a
 * set-up has succeeded.
 */
#include "platform/windows/capture/DxgiDuplicationCapture.h"

#include "platform/windows/capture/WindowsDisplayTopology.h"

#include <windows.h>
#include <d3d11.h>
#include <dxgi1_2.h>

#include <cstdio>
#include <cstring>

namespace vantrel::windows_platform {

namespace {

// Releases the COM pointer if it is set and nulls it, so releasing again, as State::Release does
// after a failed set-up, does nothing.
template <typename T>
void ReleaseCom(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// The buffer holds "0x", eight hex digits and the terminator.
std::string Hex(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

// The codes that say duplication is unavailable on this machine rather than just now; fail stores
// the answer in lasting_.
bool Lasting(HRESULT hr) {
    return hr == E_NOTIMPL || hr == DXGI_ERROR_UNSUPPORTED || hr == E_NOINTERFACE;
}

} // namespace

struct DxgiDuplicationCapture::State {
    struct Piece {
        RectI rect;                          // desktop pixels
        ID3D11Texture2D* staging = nullptr;  // the piece's size, readable by the processor
    };
    struct Output {
        ID3D11Device* device = nullptr;
        ID3D11DeviceContext* context = nullptr;
        IDXGIOutputDuplication* duplication = nullptr;
        RectI bounds; // the output on the desktop
        // Ties one display image, by index into images, to the piece of it that lies on this
        // output.
        struct Use {
            std::size_t image;
            Piece piece;
        };
        std::vector<Use> uses;
    };
    struct DisplayImage {
        RectI rect;
        std::vector<std::uint8_t> pixels; // black until read
    };
    std::vector<DisplayImage> images;
    std::vector<Output> outputs;
    // Set only at the end of a set-up that worked; CaptureDesktop returns Failed without it.
    bool setUp = false;

    ~State() { Release(); }

    // Frees each staging texture before the duplication, context and device that made them. Images
    // are kept, so after a failed set-up Image still returns black images of the right sizes.
    void Release() {
        for (Output& o : outputs) {
            for (Output::Use& u : o.uses) ReleaseCom(u.piece.staging);
            ReleaseCom(o.duplication);
            ReleaseCom(o.context);
            ReleaseCom(o.device);
        }
        outputs.clear();
        setUp = false;
    }
};

DxgiDuplicationCapture::DxgiDuplicationCapture() = default;
DxgiDuplicationCapture::~DxgiDuplicationCapture() = default;

void DxgiDuplicationCapture::Release() {
    if (state_) {
        state_->Release();
        state_->images.clear();
    }
}

// Rebuilds everything from scratch. Each image gets width*height*4 zero bytes, and an empty or
// inverted rectangle gets none. Then every output of every adapter is visited in turn. The window
// rectangle is not used.
bool DxgiDuplicationCapture::Setup(const std::vector<RectI>& rectangles, const RectI&) {
    if (!state_) state_ = std::make_unique<State>();
    State& s = *state_;
    s.Release();
    s.images.resize(rectangles.size());
    for (std::size_t i = 0; i < rectangles.size(); ++i) {
        const RectI& r = rectangles[i];
        const int w = r.right - r.left, h = r.bottom - r.top;
        s.images[i].rect = r;
        s.images[i].pixels.assign(w > 0 && h > 0 ? static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4 : 0, 0);
    }
    // Records the step and code, sets lasting_ from the code, and frees the outputs made so far;
    // callers may override lasting_ afterwards.
    const auto fail = [&](const std::string& why, HRESULT hr) {
        failure_ = why + ": " + Hex(hr);
        lasting_ = Lasting(hr);
        s.Release();
        return false;
    };

    IDXGIFactory1* factory = nullptr;
    HRESULT hr = ::CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return fail("CreateDXGIFactory1", hr);
    IDXGIAdapter1* adapter = nullptr;
    // Enumeration ends at DXGI_ERROR_NOT_FOUND. Each adapter and output taken here is released on
    // every path.
    for (UINT a = 0; factory->EnumAdapters1(a, &adapter) != DXGI_ERROR_NOT_FOUND; ++a) {
        IDXGIOutput* output = nullptr;
        for (UINT o = 0; adapter->EnumOutputs(o, &output) != DXGI_ERROR_NOT_FOUND; ++o) {
            DXGI_OUTPUT_DESC desc{};
            output->GetDesc(&desc);
            const RectI bounds{desc.DesktopCoordinates.left, desc.DesktopCoordinates.top,
                               desc.DesktopCoordinates.right, desc.DesktopCoordinates.bottom};
            std::vector<State::Output::Use> uses;
            for (std::size_t i = 0; i < s.images.size(); ++i)
                if (const auto piece = Intersect(s.images[i].rect, bounds)) uses.push_back({i, {*piece, nullptr}});
            // Outputs off the desktop, or showing none of the rectangles, get no device at all.
            if (!desc.AttachedToDesktop || uses.empty()) {
                ReleaseCom(output);
                continue;
            }
            State::Output out;
            out.bounds = bounds;
            out.uses = std::move(uses);
            // The device must live on the output's adapter for the duplication to be made.
            hr = ::D3D11CreateDevice(adapter, D3D_DRIVER_TYPE_UNKNOWN, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                     &out.device, nullptr, &out.context);
            IDXGIOutput1* output1 = nullptr;
            if (SUCCEEDED(hr)) hr = output->QueryInterface(__uuidof(IDXGIOutput1), reinterpret_cast<void**>(&output1));
            // The step is named before DuplicateOutput runs, so a failed device creation or a
            // failed IDXGIOutput1 query is both reported as D3D11CreateDevice.
            std::string step = SUCCEEDED(hr) ? "DuplicateOutput" : "D3D11CreateDevice";
            if (SUCCEEDED(hr)) hr = output1->DuplicateOutput(out.device, &out.duplication);
            ReleaseCom(output1);
            ReleaseCom(output);
            s.outputs.push_back(std::move(out)); // released with the others on failure
            if (FAILED(hr)) {
                ReleaseCom(adapter);
                ReleaseCom(factory);
                fail(step, hr);
                // Without a Direct3D 11 device on this adapter, trying again will not make one.
                if (step == "D3D11CreateDevice") lasting_ = true;
                return false;
            }
            DXGI_OUTDUPL_DESC duplicated{};
            s.outputs.back().duplication->GetDesc(&duplicated);
            // Any quarter, half or three-quarter turn is refused, because the copy boxes below
            // assume the desktop image has the same orientation as the desktop coordinates.
            if (duplicated.Rotation >= DXGI_MODE_ROTATION_ROTATE90) {
                ReleaseCom(adapter);
                ReleaseCom(factory);
                fail("a rotated output", DXGI_ERROR_UNSUPPORTED);
                lasting_ = false; // the pilot may turn it back
                return false;
            }
            // One staging texture per piece, exactly the piece's size, in the desktop's BGRA
            // format and readable by the CPU. A capture therefore only copies into it and maps it.
            for (State::Output::Use& u : s.outputs.back().uses) {
                D3D11_TEXTURE2D_DESC t{};
                t.Width = static_cast<UINT>(u.piece.rect.right - u.piece.rect.left);
                t.Height = static_cast<UINT>(u.piece.rect.bottom - u.piece.rect.top);
                t.MipLevels = 1;
                t.ArraySize = 1;
                t.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
                t.SampleDesc.Count = 1;
                t.Usage = D3D11_USAGE_STAGING;
                t.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
                hr = s.outputs.back().device->CreateTexture2D(&t, nullptr, &u.piece.staging);
                if (FAILED(hr)) {
                    ReleaseCom(adapter);
                    ReleaseCom(factory);
                    return fail("CreateTexture2D", hr);
                }
            }
        }
        ReleaseCom(adapter);
    }
    ReleaseCom(factory);
    // No output was made because no rectangle lies on an attached output. This is not marked
    // lasting, since the monitors can change.
    if (s.outputs.empty()) {
        failure_ = "no output shows the exported displays";
        lasting_ = false;
        return false;
    }
    failure_.clear();
    lasting_ = false;
    s.setUp = true;
    return true;
}

// Takes at most one frame from each output without waiting; a timeout means that output has
// nothing new. Any other acquisition error returns Failed at once. A failed texture query or Map
// returns Failed after the frame is released, and outputs already copied keep their new pixels.
// The result is Ok when some output gave a new desktop image, otherwise NoChange.
CaptureStatus DxgiDuplicationCapture::CaptureDesktop() {
    if (!state_ || !state_->setUp) return CaptureStatus::Failed;
    State& s = *state_;
    bool any = false;
    for (State::Output& o : s.outputs) {
        DXGI_OUTDUPL_FRAME_INFO info{};
        IDXGIResource* resource = nullptr;
        HRESULT hr = o.duplication->AcquireNextFrame(0, &info, &resource);
        if (hr == DXGI_ERROR_WAIT_TIMEOUT) continue;
        if (FAILED(hr)) return CaptureStatus::Failed;
        // Only the pointer moved: the desktop image is as it was.
        if (info.LastPresentTime.QuadPart != 0) {
            ID3D11Texture2D* desktop = nullptr;
            hr = resource->QueryInterface(__uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&desktop));
            for (State::Output::Use& u : o.uses) {
                if (FAILED(hr)) break;
                const RectI& r = u.piece.rect;
                // The box is the piece in the output's own pixels. For example, output bounds left
                // 1920, top 0 and piece 2000,100 to 2400,400 give the box 80,100 to 480,400.
                D3D11_BOX box{static_cast<UINT>(r.left - o.bounds.left), static_cast<UINT>(r.top - o.bounds.top), 0,
                              static_cast<UINT>(r.right - o.bounds.left), static_cast<UINT>(r.bottom - o.bounds.top), 1};
                // Lands at 0,0 in the staging texture, which is exactly the box's size.
                o.context->CopySubresourceRegion(u.piece.staging, 0, 0, 0, 0, desktop, 0, &box);
                D3D11_MAPPED_SUBRESOURCE mapped{};
                hr = o.context->Map(u.piece.staging, 0, D3D11_MAP_READ, 0, &mapped);
                if (FAILED(hr)) break;
                State::DisplayImage& d = s.images[u.image];
                // The destination stride is the whole image's width. For example, an image from x
                // 1800 and 2000 wide has a stride of 8000 bytes, and a piece starting at x 2000
                // begins 800 bytes into each row. The source rows advance by RowPitch, which may
                // exceed the piece's width.
                const auto stride = static_cast<std::size_t>(d.rect.right - d.rect.left) * 4;
                const auto rowBytes = static_cast<std::size_t>(r.right - r.left) * 4;
                const auto x = static_cast<std::size_t>(r.left - d.rect.left) * 4;
                for (int y = 0; y < r.bottom - r.top; ++y)
                    std::memcpy(d.pixels.data() + static_cast<std::size_t>(r.top - d.rect.top + y) * stride + x,
                                static_cast<const std::uint8_t*>(mapped.pData) + static_cast<std::size_t>(y) * mapped.RowPitch,
                                rowBytes);
                // Unmapped before the next piece, so the staging texture can take the next
                // capture's copy.
                o.context->Unmap(u.piece.staging, 0);
            }
            ReleaseCom(desktop);
            any = any || SUCCEEDED(hr);
        }
        ReleaseCom(resource);
        // An acquired frame must be released before the next AcquireNextFrame on this duplication,
        // including when this capture fails.
        o.duplication->ReleaseFrame();
        if (FAILED(hr)) return CaptureStatus::Failed;
    }
    return any ? CaptureStatus::Ok : CaptureStatus::NoChange;
}

// Returns an empty view for an unknown index or an image without pixels. Otherwise it returns the
// image's own buffer, which stays valid until the next Setup or Release.
ImageView DxgiDuplicationCapture::Image(std::size_t index) const {
    if (!state_ || index >= state_->images.size()) return {};
    const State::DisplayImage& d = state_->images[index];
    const int w = d.rect.right - d.rect.left;
    const int h = d.rect.bottom - d.rect.top;
    if (d.pixels.empty()) return {};
    return {d.pixels.data(), w, h, w * 4};
}

} // namespace vantrel::windows_platform
