/*
 * Encodes the text as 8-bit data at the smallest QR version that fits, then copies bit 0 of each
 * module into a flat vector, row by row. If encoding fails, the code stays empty, with size 0.
 */
#include "core/web/QrCode.h"

#include <qrencode.h>

namespace vantrel {

QrCode EncodeQr(const std::string& text) {
    QrCode code;
    QRcode* encoded = QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M);
    if (encoded == nullptr) return code;
    code.size = encoded->width;
    code.dark.resize(static_cast<std::size_t>(code.size * code.size));
    for (std::size_t i = 0; i < code.dark.size(); ++i)
        code.dark[i] = (encoded->data[i] & 1) != 0; // bit 0: dark module
    QRcode_free(encoded);
    return code;
}

} // namespace vantrel
