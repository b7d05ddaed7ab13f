/*
 * Draws one state image out of a row of equally wide ones, keeping its two ends at natural width
 * and stretching a single column between them. StandardStateIndex picks the image, and left_ says
 * where the stretched column lies.
 */
#include "skin/skins/bk_skin_img_horz_extend.h"

#include "skin/element/bk_types.h"
#include "skin/gfx/dc.h"
#include "skin/style/bk_value_parse.h"

namespace skin {

int StandardStateIndex(int state) {
    // This test must come first: -1 has every bit set and would otherwise count as disabled.
    if (state == -1) return -1;
    if (state & BkStateDisabled) return 3;
    if (state & BkStatePushDown) return 2;
    if (state & BkStateHover) return 1;
    return 0;
}

AttrResult CBkSkinImgHorzExtend::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    if (CBkImageSkin::SetAttribute(n, v, loading) != AttrResult::Unknown) return AttrResult::Ok;
    if (n == "left") {
        left_ = ParseInt(v);
        return AttrResult::Ok;
    }
    return AttrResult::Unknown;
}

void CBkSkinImgHorzExtend::Draw(Dc& dc, const Rect& rect, int state) {
    if (bitmap_.isNull()) return;
    const int index = StandardStateIndex(state);
    const int w = ImageWidth(), h = bitmap_.height();
    // Index -1 uses the first image, like index 0.
    const int x0 = index > 0 ? index * w : 0;
    Rect r = rect;
    // A target narrower than the image grows to the right, past rect, so the middle piece never
    // gets below one pixel.
    if (r.Width() < w) r.right = r.left + w;
    const int rightW = w - left_ - 1;
    Blit(dc, Rect::FromXywh(r.left, r.top, left_, h), Rect::FromXywh(x0, 0, left_, h), false);
    Blit(dc, Rect::FromXywh(r.right - rightW, r.top, rightW, h), Rect::FromXywh(x0 + left_ + 1, 0, rightW, h), false);
    Blit(dc, Rect::FromXywh(r.left + left_, r.top, r.Width() - left_ - rightW, h), Rect::FromXywh(x0 + left_, 0, 1, h),
         false);
}

}  // namespace skin
