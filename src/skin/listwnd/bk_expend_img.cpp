/*
 * Draws a skin picture as a three by three grid whose corners keep the margin sizes while the rest
 * stretches. CBkExpendImg fills its fields from attributes and, when painted, passes them with its
 * rectangle to DrawNinePart, which other code can also call directly.
 */
#include "skin/listwnd/bk_expend_img.h"

#include <algorithm>

#include "skin/controls/bk_control_util.h"
#include "skin/element/bk_attr_binder.h"
#include "skin/gfx/dc.h"
#include "skin/skins/bk_skin_base.h"

namespace skin {

void DrawNinePart(Dc& dc, CBkSkinBase& skin, const Rect& dst, const BkMargins& m, int alpha) {
    const Size s = skin.GetSize();
    if (s.cx <= 0 || s.cy <= 0 || dst.IsEmpty()) return;
    // Columns and rows of source and destination: corner, stretched middle, corner.
    const int sx[4] = {0, std::min(m.left, s.cx), std::max(0, s.cx - m.right), s.cx};
    const int sy[4] = {0, std::min(m.top, s.cy), std::max(0, s.cy - m.bottom), s.cy};
    // With left and right margins of 10, a 30-pixel picture is cut at 0, 10, 20, 30 and a
    // destination from 100 to 200 at 100, 110, 190, 200, so the middle 10 pixels stretch to 80.
    const int dx[4] = {dst.left, dst.left + m.left, std::max(dst.left, dst.right - m.right), dst.right};
    const int dy[4] = {dst.top, dst.top + m.top, std::max(dst.top, dst.bottom - m.bottom), dst.bottom};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const Rect d{dx[col], dy[row], dx[col + 1], dy[row + 1]};
            const Rect src{sx[col], sy[row], sx[col + 1], sy[row + 1]};
            // A zero margin makes its cells empty and they are skipped; with all margins zero the
            // middle cell alone stretches the whole picture.
            if (!d.IsEmpty() && !src.IsEmpty()) skin.DrawPartAlpha(dc, d, src, alpha);
        }
}

const BkAttrBinder<CBkExpendImg>& CBkExpendImg::Attributes() {
    // The table is built on the first call and shared by all elements of this class.
    static const BkAttrBinder<CBkExpendImg> table = [] {
        BkAttrBinder<CBkExpendImg> t;
        t.Narrow("skin", &CBkExpendImg::skin_)
            .Int("skinalpha", &CBkExpendImg::alpha_)
            .Int("stretch", &CBkExpendImg::stretch_);
        t.Int("margin_left", &CBkExpendImg::marginLeft_)
            .Int("margin_right", &CBkExpendImg::marginRight_)
            .Int("margin_top", &CBkExpendImg::marginTop_)
            .Int("margin_bottom", &CBkExpendImg::marginBottom_);
        return t;
    }();
    return table;
}

AttrResult CBkExpendImg::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    return ChainAttribute<CBkWindow>(*this, Attributes(), n, v, loading);
}

void CBkExpendImg::OnPaint(Dc& dc) {
    // The attribute can hold any integer, so alpha is limited here: 300 draws as 255 and -5 as 0.
    // The margins go in as left, top, right, bottom, the order of BkMargins.
    if (CBkSkinBase* skin = FindSkin(skin_)) DrawNinePart(dc, *skin, GetRect(), {marginLeft_, marginTop_, marginRight_, marginBottom_}, std::clamp(alpha_, 0, 255));
}

}  // namespace skin
