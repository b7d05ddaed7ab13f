/*
 * Converts between scroll offsets, thumb positions, wheel turns and device pixels. ThumbFor and
 * PosForThumbTop are inverse up to rounding and must be given the same track, total, page and
 * minimum thumb.
 */
#include "mainwnd/scroll_math.h"

#include <algorithm>
#include <cmath>

namespace mainwnd {

QSize DevicePixels(QSize size, qreal dpr) {
    // Rounded up so that a fractional ratio does not cut off the last row or column.
    return {static_cast<int>(std::ceil(size.width() * dpr)), static_cast<int>(std::ceil(size.height() * dpr))};
}

QRectF DeviceRect(const QRect& rect, qreal dpr) {
    return {rect.x() * dpr, rect.y() * dpr, rect.width() * dpr, rect.height() * dpr};
}

Thumb ThumbFor(int track, int total, int page, int pos, int minThumb) {
    // When everything fits, the thumb fills the track; past this line maxPos is above zero.
    if (track <= 0 || total <= page || total <= 0) return {0, std::max(track, 0)};
    int height = static_cast<int>(static_cast<long long>(track) * page / total);
    height = std::clamp(height, std::min(minThumb, track), track);
    const int maxPos = total - page;
    const int free = track - height;
    // Track 200, total 1000, page 250 and pos 375 give height 50, if the minimum is no larger, and
    // top 150 * 375 / 750 = 75.
    const int top = static_cast<int>(static_cast<long long>(free) * std::clamp(pos, 0, maxPos) / maxPos);
    return {top, height};
}

int PosForThumbTop(int track, int total, int page, int thumbTop, int minThumb) {
    const Thumb t = ThumbFor(track, total, page, 0, minThumb);
    const int free = track - t.height;
    const int maxPos = MaxScrollOffset(total, page);
    if (free <= 0 || maxPos <= 0) return 0;
    const int top = std::clamp(thumbTop, 0, free);
    // Rounded to the nearest offset: a drag by one pixel moves by at least one.
    return static_cast<int>((static_cast<long long>(top) * maxPos + free / 2) / free);
}

int WheelAccumulator::Pixels(int delta, int pixelsPerNotch) {
    // A turn the other way starts afresh: what was left belongs to the old direction.
    if ((remainder_ < 0 && delta > 0) || (remainder_ > 0 && delta < 0)) remainder_ = 0;
    const long long total = remainder_ + static_cast<long long>(delta) * pixelsPerNotch;
    // Division truncates towards zero, so the remainder keeps the turn's sign, which the direction
    // check needs.
    const long long pixels = total / kNotch;
    remainder_ = total - pixels * kNotch;
    return static_cast<int>(pixels);
}

int PosAfterBarWheel(int pos, int delta, WheelAccumulator& wheel, int total, int page) {
    return ClampScrollOffset(pos - wheel.Pixels(delta, kBarWheelPixels), total, page);
}

}  // namespace mainwnd
