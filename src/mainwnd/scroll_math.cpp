#include "mainwnd/scroll_math.h"

#include <algorithm>
#include <cmath>

namespace mainwnd {

Thumb ThumbFor(int track, int total, int page, int pos, int minThumb) {
    if (track <= 0 || total <= page || total <= 0) return {0, std::max(track, 0)};
    int height = static_cast<int>(static_cast<long long>(track) * page / total);
    height = std::clamp(height, std::min(minThumb, track), track);
    const int maxPos = total - page;
    const int free = track - height;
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

int PosAfterBarWheel(int pos, double notches, int total, int page) {
    const int moved = pos - static_cast<int>(std::lround(notches * kBarWheelPixels));
    return ClampScrollOffset(moved, total, page);
}

}  // namespace mainwnd
