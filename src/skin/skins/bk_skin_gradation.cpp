/*
 * Fills a rect with a gradient between two colors, along either axis. With no start color it is a
 * flat fill in the end color, and with no end color nothing is painted.
 */
#include "skin/skins/bk_skin_gradation.h"

#include "skin/gfx/dc.h"
#include "skin/style/bk_value_parse.h"

namespace skin {

AttrResult CBkSkinGradation::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    if (CBkSkinBase::SetAttribute(n, v, loading) != AttrResult::Unknown) return AttrResult::Ok;
    if (n == "from") from_ = ParseColor(v);
    else if (n == "to") to_ = ParseColor(v);
    else if (n == "size") size_ = ParseInt(v);
    else if (n == "direction") {
        if (v == "horz") vertical_ = false;
        else if (v == "vert") vertical_ = true;
        else return AttrResult::Unknown;
    }
    else return AttrResult::Unknown;
    return AttrResult::Ok;
}

void CBkSkinGradation::Draw(Dc& dc, const Rect& rect, int) {
    if (rect.IsEmpty()) return;
    int level = dc.SaveDC();
    // "size" may be larger than the rect, so the clip keeps the gradient inside it.
    dc.IntersectClipRect(rect);
    if (to_ != CLR_INVALID) dc.FillSolidRect(rect, to_);
    if (from_ != CLR_INVALID && to_ != CLR_INVALID) {
        Rect g = rect;
        // Size 20 in a rect 100 high leaves the lower 80 rows in the end color.
        if (vertical_ && size_ > 0) g.bottom = g.top + size_;
        if (!vertical_ && size_ >= 1) g.right = g.left + size_;
        dc.GradientFill(g, from_, to_, vertical_);
    }
    dc.RestoreDC(level);
}

}  // namespace skin
