/*
 * Draws one line with a pen made from the "size" and "style" attributes, and draws nothing if
 * neither the element nor its style gives a color.
 */
#include "skin/controls/bk_line.h"

#include "skin/gfx/dc.h"
#include "skin/style/bk_style.h"

namespace skin {

const BkAttrBinder<CBkLine>& CBkLine::Attributes() {
    static const BkAttrBinder<CBkLine> table = [] {
        BkAttrBinder<CBkLine> t;
        t.Int("size", &CBkLine::size_)
            .Enum("style", &CBkLine::penStyle_,
                  {{"solid", PS_SOLID}, {"dash", PS_DASH}, {"dot", PS_DOT}, {"dashdot", PS_DASHDOT},
                   {"dashdotdot", PS_DASHDOTDOT}},
                  AttrResult::Changed);
        return t;
    }();
    return table;
}

AttrResult CBkLine::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    return ChainAttribute<CBkWindow>(*this, Attributes(), n, v, loading);
}

void CBkLine::OnPaint(Dc& dc) {
    // The element's own color comes first; the style's counts only while that is unset.
    COLORREF color = BgColor() != CLR_INVALID ? BgColor() : Style().crBg;
    if (color == CLR_INVALID) return;  // no color to draw with
    const Rect& r = GetRect();
    // The line is level only if top equals bottom; a rect 10 high makes it drop 10 pixels.
    dc.DrawLine(r.left, r.top, r.right, r.bottom, Pen{static_cast<int>(penStyle_), size_, color});
}

}  // namespace skin
