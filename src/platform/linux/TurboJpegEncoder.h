#pragma once
#include "core/capture/FrameEncoder.h"

#include <atomic>

namespace vantrel {

// JPEG through TurboJPEG, straight from the 32-bit rows: quality 20 unless set otherwise, 4:2:0
// chroma, written into the caller's buffer without reallocation once it has grown to the largest
// picture.
class TurboJpegEncoder : public FrameEncoder {
public:
    static constexpr int kQuality = 20;

    TurboJpegEncoder();
    ~TurboJpegEncoder() override;
    TurboJpegEncoder(const TurboJpegEncoder&) = delete;
    TurboJpegEncoder& operator=(const TurboJpegEncoder&) = delete;

    bool EncodeJpeg(const ImageView& image, std::vector<std::uint8_t>& out, std::size_t offset) override;
    void SetQuality(int quality) override { quality_.store(quality); }

    // The flags every encode uses (also for measuring the encoder alone).
    static int Flags();

private:
    void* handle_ = nullptr;
    std::atomic<int> quality_{kQuality};
};

} // namespace vantrel
