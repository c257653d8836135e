#pragma once
#include "core/capture/CaptureSource.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vantrel {

// Turns a display image into a complete JPEG file.
class FrameEncoder {
public:
    virtual ~FrameEncoder() = default;

    // Writes the JPEG file into out from byte offset on (the bytes before it are left as they
    // are, so a message header can go there) and sizes out to end with it. The buffer's
    // capacity is reused, so a steady stream of pictures allocates nothing. False when nothing
    // could be encoded.
    virtual bool EncodeJpeg(const ImageView& image, std::vector<std::uint8_t>& out, std::size_t offset) = 0;

    // The JPEG quality (1-100) of the pictures encoded from now on; any thread.
    virtual void SetQuality(int quality) = 0;
};

} // namespace vantrel
