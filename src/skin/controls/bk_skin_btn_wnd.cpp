/*
 * Draws a skin image for the element's state with the inner text on top, both between
 * BeginTextPaint and EndTextPaint. Measuring and painting get the skin through SkinName, so they
 * agree on which one is used.
 */
#include "skin/controls/bk_skin_btn_wnd.h"

#include "skin/controls/bk_control_util.h"
#include "skin/skins/bk_skin_base.h"
#include "skin/style/bk_style.h"
#include "skin/style/element_paint.h"

namespace skin {

const BkAttrBinder<CBkSkinBtnWnd>& CBkSkinBtnWnd::Attributes() {
    static const BkAttrBinder<CBkSkinBtnWnd> table = [] {
        BkAttrBinder<CBkSkinBtnWnd> t;
        t.Narrow("skin", &CBkSkinBtnWnd::skin_);
        return t;
    }();
    return table;
}

AttrResult CBkSkinBtnWnd::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    return ChainAttribute<CBkWindow>(*this, Attributes(), n, v, loading);
}

// The element's own "skin" wins over the style's, and the choice is made anew at each call.
const std::string& CBkSkinBtnWnd::SkinName() const { return skin_.empty() ? Style().skin : skin_; }

void CBkSkinBtnWnd::OnNcCalcSize(bool areaOffered, Size& size) {
    MeasureWithOwnSize(areaOffered, size, SkinSize(SkinName()));
}

void CBkSkinBtnWnd::OnPaint(Dc& dc) {
    BkPaintContext ctx;
    BeginTextPaint(dc, *this, ctx);
    // A skin that is not found leaves out only the image; the text is still drawn.
    if (CBkSkinBase* skin = FindSkin(SkinName())) skin->Draw(dc, GetRect(), StandardStateIndex(State(), IsDisabledDeep()));
    ElementTextOptions options;
    options.plainGdiplus = true;
    DrawElementText(dc, *this, InnerText(), options);
    EndTextPaint(dc, ctx);
}

}  // namespace skin
