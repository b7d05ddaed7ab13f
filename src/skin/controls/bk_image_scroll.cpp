/*
 * Cuts a source rect of the element's own width and height out of the skin's picture and has the
 * skin draw it over the element. OnPaint works the cut out afresh from the attributes, so a
 * changed offset takes effect at the next paint.
 */
#include "skin/controls/bk_image_scroll.h"

#include "skin/controls/bk_control_util.h"
#include "skin/skins/bk_skin_base.h"

namespace skin {

const BkAttrBinder<CBkImageScroll>& CBkImageScroll::Attributes() {
    static const BkAttrBinder<CBkImageScroll> table = [] {
        BkAttrBinder<CBkImageScroll> t;
        t.Narrow("skin", &CBkImageScroll::skin_)
            .Int("hscroll", &CBkImageScroll::hscroll_)
            .Int("vscroll", &CBkImageScroll::vscroll_)
            .Int("cx", &CBkImageScroll::cx_)
            .Int("cy", &CBkImageScroll::cy_)
            .Int("hpos", &CBkImageScroll::hpos_)
            .Int("vpos", &CBkImageScroll::vpos_);
        return t;
    }();
    return table;
}

AttrResult CBkImageScroll::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    return ChainAttribute<CBkWindow>(*this, Attributes(), n, v, loading);
}

void CBkImageScroll::OnNcCalcSize(bool areaOffered, Size& size) {
    // With four position values the base class measures; cx and cy count only otherwise.
    if (Pos().count == 4) return CBkWindow::OnNcCalcSize(areaOffered, size);
    size = {cx_, cy_};
}

void CBkImageScroll::OnPaint(Dc& dc) {
    CBkSkinBase* skin = FindSkin(skin_);
    if (!skin) return;
    const Rect& r = GetRect();
    Rect src;
    if (hscroll_) {
        src = Rect::FromXywh(hpos_, 0, r.Width(), r.Height());
    } else if (vscroll_) {
        const int pictureH = skin->GetSize().cy;
        // Picture 300 high, element 100 high, vpos 50: the cut runs from y 150 to y 250.
        src = {0, pictureH - vpos_ - r.Height(), r.Width(), pictureH - vpos_};
    } else {
        return;
    }
    skin->DrawPartStretched(dc, r, src);
}

}  // namespace skin
