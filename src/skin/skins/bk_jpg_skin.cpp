/*
 * Paints a JPEG picture from the shared pool, either as one image of a state strip or as fixed
 * ends around a stretched middle. Prepare must have succeeded before Draw shows anything; a failed
 * load leaves the bitmap null, so the next Prepare tries again.
 */
#include "skin/skins/bk_jpg_skin.h"

#include <algorithm>

#include "skin/gfx/dc.h"
#include "skin/skins/bk_image_pools.h"

namespace skin {

bool CBkJpgSkin::Prepare() {
    if (!bitmap_.IsNull()) return true;
    const QImage* picture = BkJpgPool::Instance().Get(src_);
    if (!picture) return false;
    bitmap_ = CBkBitmap(*picture);
    return true;
}

void CBkJpgSkin::Draw(Dc& dc, const Rect& rect, int state) {
    if (bitmap_.IsNull()) return;
    const QImage& img = bitmap_.Image();
    const int W = subWidth_ ? subWidth_ : img.width(), H = img.height();
    if (subWidth_) {
        // A negative state is the whole strip, as for "png".
        if (state < 0)
            dc.DrawImage(Rect::FromXywh(rect.left, rect.top, img.width(), H), img, Rect{0, 0, img.width(), H}, 255);
        else
            dc.DrawImage(Rect::FromXywh(rect.left, rect.top, W, H), img, Rect::FromXywh(subWidth_ * state, 0, W, H), 255);
        return;
    }
    const int w = rect.Width(), h = rect.Height();
    const int ml = marginLeft_, mr = marginRight_;
    auto part = [&](const Rect& dst, Rect src) {
        // Only the source is cut, so what remains is stretched over the full destination: a
        // picture 20 high fills a rect 30 high.
        src.right = std::min(src.right, img.width());
        src.bottom = std::min(src.bottom, img.height());
        if (!src.IsEmpty()) dc.DrawImage(dst, img, src, 255);
    };
    if (ml > 0) part(Rect::FromXywh(rect.left, rect.top, ml, h), Rect::FromXywh(left_, top_, ml, h));
    // With a picture 100 wide and margins of 10, a rect 200 wide stretches 80 columns to 180,
    // while one 60 wide copies 40 columns unscaled.
    part(Rect::FromXywh(rect.left + ml, rect.top, w - ml - mr, h),
         Rect::FromXywh(left_ + ml, top_, std::min(W, w) - ml - mr, h));
    if (mr > 0) part(Rect::FromXywh(rect.right - mr, rect.top, mr, h), Rect::FromXywh(W - mr, top_, mr, h));
}

}  // namespace skin
