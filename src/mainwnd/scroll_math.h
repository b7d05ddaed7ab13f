#pragma once
// The arithmetic of the patch list's scrolling, kept apart from the widgets so that it can
// be checked without a screen: the offset range of the view and the thumb of the bar, and
// the device pixels behind the list's buffers.
#include <QRect>
#include <QSize>

namespace mainwnd {

// The device pixels of `size` pixels at ratio `dpr`, rounded up: a buffer never falls a
// pixel short of the widget on fractional ratios.
QSize DevicePixels(QSize size, qreal dpr);
// A widget rectangle in the pixels of a buffer at ratio `dpr` (as QPainter maps it).
QRectF DeviceRect(const QRect& rect, qreal dpr);

// Scroll steps of the list view, in pixels.
inline constexpr int kLineStep = 20;
inline constexpr int kPageStep = 245;
// The bar's wheel moves the position by this many pixels per notch (120 units).
inline constexpr int kBarWheelPixels = 95;

// The largest offset at which the view still shows content: 0 when everything fits.
inline int MaxScrollOffset(int totalHeight, int viewHeight) {
    return totalHeight > viewHeight ? totalHeight - viewHeight : 0;
}
inline int ClampScrollOffset(int offset, int totalHeight, int viewHeight) {
    const int max = MaxScrollOffset(totalHeight, viewHeight);
    return offset < 0 ? 0 : (offset > max ? max : offset);
}

// The thumb of a bar `track` pixels high for a document of `total` pixels shown `page`
// pixels at a time from `pos`: its top and height. The thumb is never shorter than
// `minThumb` (a thumb of one pixel could not be grabbed); the rest of the track maps
// linearly onto the offsets, so the thumb's top is off by less than one pixel.
struct Thumb {
    int top = 0;
    int height = 0;
};
Thumb ThumbFor(int track, int total, int page, int pos, int minThumb = 20);
// The offset whose thumb starts at `thumbTop` (a drag), clamped to the range.
int PosForThumbTop(int track, int total, int page, int thumbTop, int minThumb = 20);
// Wheel deltas come in eighths of a degree, 120 to a notch; fine wheels and touchpads send
// fractions of a notch. The accumulator turns them into whole pixels and keeps what is left
// below a pixel for the next event, so that many small turns add up to a notch's distance.
class WheelAccumulator {
public:
    static constexpr int kNotch = 120;
    // Pixels to move for `delta` (positive = rotated away from the user) at
    // `pixelsPerNotch`; the sign follows the delta.
    int Pixels(int delta, int pixelsPerNotch);
    void Reset() { remainder_ = 0; }

private:
    long long remainder_ = 0;  // in 1/120 of a pixel
};
// The new position after a wheel delta over the bar (positive = rotated away from the
// user, which moves up).
int PosAfterBarWheel(int pos, int delta, WheelAccumulator& wheel, int total, int page);

}  // namespace mainwnd
