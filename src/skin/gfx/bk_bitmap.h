#pragma once
// CBkBitmap: a 32-bit, premultiplied, top-down image — the form every picture of the skin
// is turned into once, so that later draws are plain alpha blends.
#include <cstdint>

#include <QImage>

#include "skin/gfx/gdi_types.h"

namespace skin {

class Dc;

class CBkBitmap {
public:
    CBkBitmap() = default;
    // Converts (once) to premultiplied ARGB; a null image stays null.
    explicit CBkBitmap(const QImage& image);
    // With a copy drawn at twice the size for dense screens; a copy of any other size is
    // not taken.
    CBkBitmap(const QImage& image, const QImage& dense);

    bool IsNull() const { return image_.isNull(); }
    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    const QImage& Image() const { return image_; }
    QImage& Image() { return image_; }
    const uchar* Bits() const { return image_.constBits(); }
    bool HasDense() const { return !dense_.isNull(); }
    // The picture to draw into `dc`, with `src` (in this bitmap's pixels) turned into that
    // picture's pixels: the dense copy on a dense target.
    const QImage& For(const Dc& dc, Rect& src) const;

private:
    QImage image_;
    QImage dense_;
};

// A copy with every pixel of the key color transparent and all others opaque, premultiplied.
QImage MakeColorKeyed(const QImage& source, uint32_t keyColorRef);
// The gray copy of a picture: gray = (30 red + 59 green + 11 blue) / 100, alpha kept.
QImage MakeGrayImage(const QImage& source);

}  // namespace skin
