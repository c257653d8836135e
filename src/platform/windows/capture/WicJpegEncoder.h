#pragma once
#include "core/capture/FrameEncoder.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace vantrel::windows_platform {

// JPEG through Windows Imaging Component: quality 20 unless set otherwise (the encoder's
// "ImageQuality"), written into the caller's buffer through a stream over its memory, so the
// buffer is not reallocated once it has grown to the largest picture. WIC's objects belong to
// the thread that encodes (it joins COM's multithreaded apartment for them, and leaves it when
// it ends). Wine's encoder takes the quality and uses a fixed one of its own.
class WicJpegEncoder : public FrameEncoder {
public:
    static constexpr int kQuality = 20;

    bool EncodeJpeg(const ImageView& image, std::vector<std::uint8_t>& out, std::size_t offset) override;
    void SetQuality(int quality) override { quality_.store(quality); }

private:
    bool EncodeInto(const ImageView& image, std::vector<std::uint8_t>& out, std::size_t offset, std::size_t capacity);

    std::atomic<int> quality_{kQuality};
    std::vector<std::uint8_t> rows_; // the picture as 24-bit rows, which every JPEG encoder takes
};

} // namespace vantrel::windows_platform
