/*
 * Tiles a named skin over the element's rect, and takes the element's size from its own attributes
 * rather than from the skin.
 */
#include "skin/controls/bk_image_bg.h"

#include "skin/controls/bk_control_util.h"
#include "skin/skins/bk_skin_base.h"

namespace skin {

const BkAttrBinder<CBkImageBg>& CBkImageBg::Attributes() {
    static const BkAttrBinder<CBkImageBg> table = [] {
        BkAttrBinder<CBkImageBg> t;
        t.Narrow("skin", &CBkImageBg::skin_).Int("fill", &CBkImageBg::fill_).Int("cx", &CBkImageBg::cx_).Int("cy", &CBkImageBg::cy_);
        return t;
    }();
    return table;
}

AttrResult CBkImageBg::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    return ChainAttribute<CBkWindow>(*this, Attributes(), n, v, loading);
}

void CBkImageBg::OnNcCalcSize(bool areaOffered, Size& size) {
    // Four position values fix the size in the layout, so cx_ and cy_ count only without them.
    if (Pos().count == 4) return CBkWindow::OnNcCalcSize(areaOffered, size);
    size = {cx_, cy_};
}

void CBkImageBg::OnPaint(Dc& dc) {
    // fill_ starts at 0, so nothing is drawn until the attribute is set; an unknown skin draws
    // nothing either.
    if (!fill_) return;
    if (CBkSkinBase* skin = FindSkin(skin_)) skin->DrawTiled(dc, GetRect());
}

}  // namespace skin
