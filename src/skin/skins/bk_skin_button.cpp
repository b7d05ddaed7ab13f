/*
 * Paints a button from colors alone, so it needs no picture and is ready at once. Draw lays down
 * the background, then a gradient picked from the state bits, then the border. A disabled button
 * skips the gradient and shows the flat background.
 */
#include "skin/skins/bk_skin_button.h"

#include "skin/element/bk_attr_binder.h"
#include "skin/element/bk_types.h"
#include "skin/gfx/dc.h"
#include "skin/style/bk_value_parse.h"

namespace skin {

AttrResult CBkSkinButton::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    static const BkAttrBinder<CBkSkinButton> table = [] {
        const AttrResult ok = AttrResult::Ok;
        BkAttrBinder<CBkSkinButton> t;
        t.Color("bg", &CBkSkinButton::bg_, ok)
            .Color("border", &CBkSkinButton::border_, ok)
            .Color("bgup", &CBkSkinButton::bgUp_, ok)
            .Color("bgdown", &CBkSkinButton::bgDown_, ok)
            .Color("bguphover", &CBkSkinButton::bgUpHover_, ok)
            .Color("bgdownhover", &CBkSkinButton::bgDownHover_, ok)
            .Color("bguppush", &CBkSkinButton::bgUpPush_, ok)
            .Color("bgdownpush", &CBkSkinButton::bgDownPush_, ok)
            .Int("useborder", &CBkSkinButton::useBorder_, ok);
        return t;
    }();
    if (CBkSkinBase::SetAttribute(n, v, loading) != AttrResult::Unknown) return AttrResult::Ok;
    return table.Set(*this, n, v, loading);
}

void CBkSkinButton::Draw(Dc& dc, const Rect& rect, int state) {
    dc.FillSolidRect(rect, bg_);
    // Leaves a ring of background between border and gradient: in a rect 20 wide the gradient
    // covers 2 up to 18, the border pixel 0, and pixel 1 keeps bg_.
    const Rect inner = useBorder_ ? rect.Deflated(2, 2) : rect;
    if (!(state & BkStateDisabled)) {
        const bool pushed = state & BkStatePushDown, hover = state & BkStateHover;
        // Pushed is tested before hover, so a button with both bits set looks pushed.
        dc.GradientFill(inner, pushed ? bgUpPush_ : hover ? bgUpHover_ : bgUp_,
                        pushed ? bgDownPush_ : hover ? bgDownHover_ : bgDown_, true);
    }
    if (useBorder_) dc.FrameRect(rect, border_);
}

}  // namespace skin
