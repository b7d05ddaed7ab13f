#pragma once
// CBkBitmap: a 32-bit, premultiplied, top-down image — the form every picture of the skin
// is turned into once, so that later draws are plain alpha blends.
#include <cstdint>

#include <QImage>

namespace skin {

class CBkBitmap {
public:
    CBkBitmap() = default;
    // Converts (once) to premultiplied ARGB; a null image stays null.
    explicit CBkBitmap(const QImage& image);

    bool IsNull() const { return image_.isNull(); }
    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    const QImage& Image() const { return image_; }
    QImage& Image() { return image_; }
    const uchar* Bits() const { return image_.constBits(); }

private:
    QImage image_;
};

// A copy with every pixel of the key color transparent and all others opaque, premultiplied.
QImage MakeColorKeyed(const QImage& source, uint32_t keyColorRef);
// The gray copy of a picture: gray = (30 red + 59 green + 11 blue) / 100, alpha kept.
QImage MakeGrayImage(const QImage& source);

}  // namespace skin
