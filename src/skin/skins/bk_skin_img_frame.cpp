/*
 * Paints a stretchable frame from one bitmap, which left_ and top_ split into corners, one-pixel
 * strips and an inside. SetAttribute offers each attribute to the base image skin before storing
 * its own values, and Draw reads them on every paint. Draw shrinks an inner rectangle by the
 * active borders, then places the corners, edges and fill around it.
 */
#include "skin/skins/bk_skin_img_frame.h"

#include "skin/gfx/dc.h"
#include "skin/style/bk_value_parse.h"

namespace skin {

AttrResult CBkSkinImgFrame::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    if (CBkImageSkin::SetAttribute(n, v, loading) != AttrResult::Unknown) return AttrResult::Ok;
    if (n == "left") left_ = ParseInt(v);
    else if (n == "top") top_ = ParseInt(v);
    else if (n == "crbg") crBg_ = ParseColor(v);
    else if (n == "part") {
        struct Part { const char* name; bool top, bottom, left, right; };
        static const Part kParts[] = {
            {"all", true, true, true, true},     {"top", true, false, true, true},
            {"middle", false, false, true, true}, {"bottom", false, true, true, true},
            {"left", true, true, true, false},   {"center", true, true, false, false},
            {"right", true, true, false, true},
        };
        for (const Part& p : kParts) {
            if (v == p.name) {
                topOn_ = p.top, bottomOn_ = p.bottom, leftOn_ = p.left, rightOn_ = p.right;
                return AttrResult::Ok;
            }
        }
        // An unknown part name leaves the four border switches as they were.
        return AttrResult::Unknown;
    }
    else return AttrResult::Unknown;
    return AttrResult::Ok;
}

void CBkSkinImgFrame::Draw(Dc& dc, const Rect& rect, int) {
    if (bitmap_.isNull() || mode_ == BkBitmapMode::Alpha) return;
    const int w = bitmap_.width(), h = bitmap_.height();
    const int a = left_, b = top_;
    // The 1 is the stretched middle pixel: a bitmap 9 wide with left 4 gives ra = 4, so columns
    // 0-3 are the left border, 4 the middle and 5-8 the right.
    const int ra = w - a - 1, rb = h - b - 1;  // right and bottom border sizes
    // Only active sides shrink the inside, so where a border is off the adjoining edges and the
    // fill reach the outer rectangle.
    Rect in = rect;
    if (leftOn_) in.left += a;
    if (topOn_) in.top += b;
    if (rightOn_) in.right -= ra;
    if (bottomOn_) in.bottom -= rb;

    auto piece = [&](const Rect& dst, const Rect& src) { Blit(dc, dst, src, false); };
    // A corner needs both of its sides; with part "top" the bottom corners are skipped and the
    // side strips run down to rect.bottom.
    if (topOn_ && leftOn_) piece(Rect::FromXywh(rect.left, rect.top, a, b), Rect::FromXywh(0, 0, a, b));
    if (topOn_ && rightOn_) piece(Rect::FromXywh(in.right, rect.top, ra, b), Rect::FromXywh(a + 1, 0, ra, b));
    if (bottomOn_ && leftOn_) piece(Rect::FromXywh(rect.left, in.bottom, a, rb), Rect::FromXywh(0, b + 1, a, rb));
    if (bottomOn_ && rightOn_)
        piece(Rect::FromXywh(in.right, in.bottom, ra, rb), Rect::FromXywh(a + 1, b + 1, ra, rb));
    if (topOn_) piece(Rect::FromXywh(in.left, rect.top, in.Width(), b), Rect::FromXywh(a, 0, 1, b));
    if (leftOn_) piece(Rect::FromXywh(rect.left, in.top, a, in.Height()), Rect::FromXywh(0, b, a, 1));
    if (bottomOn_) piece(Rect::FromXywh(in.left, in.bottom, in.Width(), rb), Rect::FromXywh(a, b + 1, 1, rb));
    if (rightOn_) piece(Rect::FromXywh(in.right, in.top, ra, in.Height()), Rect::FromXywh(a + 1, b, ra, 1));
    if (crBg_ != CLR_INVALID) dc.FillSolidRect(in, crBg_);
}

}  // namespace skin
