/*
 * Wraps one TurboJPEG compressor handle that the constructor creates and the destructor destroys;
 * EncodeJpeg uses it to write BGRX images as 4:2:0 JPEG into a caller's buffer after an offset.
 */
#include "platform/linux/TurboJpegEncoder.h"

#include <turbojpeg.h>

namespace vantrel {

// tjInitCompress may return null, and EncodeJpeg then refuses every image.
TurboJpegEncoder::TurboJpegEncoder() : handle_(tjInitCompress()) {}

TurboJpegEncoder::~TurboJpegEncoder() {
    if (handle_) tjDestroy(handle_);
}

// NOREALLOC makes tjCompress2 write into the buffer it is given instead of allocating one.
int TurboJpegEncoder::Flags() { return TJFLAG_NOREALLOC | TJFLAG_FASTDCT; }

bool TurboJpegEncoder::EncodeJpeg(const ImageView& image, std::vector<std::uint8_t>& out, std::size_t offset) {
    // BGRX takes 4 bytes per pixel, so a row stride below width*4 is refused.
    if (!handle_ || image.Empty() || image.stride < image.width * 4) return false;
    // tjBufSize gives the worst-case size, or -1 on error.
    const unsigned long capacity = tjBufSize(image.width, image.height, TJSAMP_420);
    if (capacity == static_cast<unsigned long>(-1)) return false;
    if (out.size() < offset + capacity) out.resize(offset + capacity);
    unsigned char* destination = out.data() + offset;
    unsigned long size = capacity;
    // A moved destination pointer or a size outside 1..capacity counts as failure.
    if (tjCompress2(handle_, image.pixels, image.width, image.stride, image.height, TJPF_BGRX, &destination, &size,
                    TJSAMP_420, quality_.load(), Flags()) != 0 ||
        destination != out.data() + offset || size == 0 || size > capacity) {
        out.resize(offset);
        return false;
    }
    // Bytes before offset are kept; e.g. offset 16 and a 5000-byte JPEG leave out.size() at 5016.
    out.resize(offset + size);
    return true;
}

} // namespace vantrel
