/*
 * Decodes a BMP held in memory by one of two routes. Uncompressed 32-bit files with the usual
 * channel masks and enough bytes for their pixels are copied by hand, which keeps the fourth byte
 * as alpha. Everything else goes to Qt's reader and comes out without alpha, or null when
 * unreadable.
 */
#include "skin/gfx/bmp_decode.h"

#include <cstdint>
#include <cstdlib>

namespace skin {

namespace {

// Reads little-endian without a bounds check, so callers test the size first. The uint8_t casts
// stop a signed char from spreading its sign bit.
uint32_t U32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t U16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

constexpr uint32_t kBiRgb = 0, kBiBitfields = 3;

}  // namespace

QImage DecodeBmp(const std::string& bytes) {
    // File header (14 bytes) and at least a BITMAPINFOHEADER (40 bytes).
    if (bytes.size() >= 54 && bytes[0] == 'B' && bytes[1] == 'M' && U16(bytes, 28) == 32) {
        const uint32_t offset = U32(bytes, 10);
        const int32_t width = static_cast<int32_t>(U32(bytes, 18));
        const int32_t height = static_cast<int32_t>(U32(bytes, 22));
        const uint32_t compression = U32(bytes, 30);
        // Widened before the absolute value, since the lowest int32_t has no positive counterpart.
        const int64_t rows = std::llabs(static_cast<long long>(height));
        const bool standardMasks =
            compression == kBiRgb ||
            (compression == kBiBitfields && bytes.size() >= 66 && U32(bytes, 54) == 0x00FF0000 &&
             U32(bytes, 58) == 0x0000FF00 && U32(bytes, 62) == 0x000000FF);
        // The sum is 64-bit and cannot wrap. A 2 by 2 picture at offset 54 needs 54 + 16 = 70
        // bytes.
        if (standardMasks && width > 0 && rows > 0 && width <= 32767 && rows <= 32767 &&
            offset + static_cast<uint64_t>(width) * rows * 4 <= bytes.size()) {
            QImage image(width, static_cast<int>(rows), QImage::Format_ARGB32);
            for (int64_t y = 0; y < rows; ++y) {
                // Positive heights are stored bottom-up.
                const int64_t srcRow = height > 0 ? rows - 1 - y : y;
                const char* src = bytes.data() + offset + srcRow * width * 4;
                auto* dst = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
                for (int32_t x = 0; x < width; ++x, src += 4)
                    dst[x] = qRgba(static_cast<uint8_t>(src[2]), static_cast<uint8_t>(src[1]),
                                   static_cast<uint8_t>(src[0]), static_cast<uint8_t>(src[3]));
            }
            return image;
        }
    }
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "BMP");
    if (image.hasAlphaChannel()) image = image.convertToFormat(QImage::Format_RGB32);
    return image;
}

}  // namespace skin
