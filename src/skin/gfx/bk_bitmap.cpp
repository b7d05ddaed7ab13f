/*
 * Keeps pictures as premultiplied ARGB, chooses between a bitmap's normal and double-size copy for
 * a target, and derives gray and color-keyed copies. Both derivations edit straight-alpha pixels
 * and premultiply only at the end.
 */
#include "skin/gfx/bk_bitmap.h"

#include "skin/gfx/dc.h"

namespace skin {

CBkBitmap::CBkBitmap(const QImage& image, const QImage& dense) : CBkBitmap(image) {
    if (!image_.isNull() && dense.size() == image_.size() * 2)
        dense_ = dense.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

const QImage& CBkBitmap::For(const Dc& dc, Rect& src) const {
    if (dense_.isNull() || !dc.IsDense()) return image_;
    // The caller's rect is changed only when the dense copy is returned: {1, 2, 5, 6} becomes {2,
    // 4, 10, 12}. Passing the same rect in again would double it twice.
    src = {src.left * 2, src.top * 2, src.right * 2, src.bottom * 2};
    return dense_;
}

CBkBitmap::CBkBitmap(const QImage& image) {
    if (!image.isNull()) image_ = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage MakeGrayImage(const QImage& source) {
    // Work on straight alpha so the weights apply to the real colors.
    QImage img = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            QRgb p = line[x];
            int g = (30 * qRed(p) + 59 * qGreen(p) + 11 * qBlue(p)) / 100;
            line[x] = qRgba(g, g, g, qAlpha(p));
        }
    }
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace skin

namespace skin {

QImage MakeColorKeyed(const QImage& source, uint32_t key) {
    QImage img = source.convertToFormat(QImage::Format_ARGB32);
    // The key holds red in its lowest byte, QRgb in its third, so 0x0000FF becomes 0xFF0000. The
    // mask drops alpha, leaving only color to compare.
    const QRgb keyRgb = qRgb(key & 0xFF, (key >> 8) & 0xFF, (key >> 16) & 0xFF) & 0xFFFFFF;
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            line[x] = (line[x] & 0xFFFFFF) == keyRgb ? 0 : (line[x] | 0xFF000000);
    }
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace skin
