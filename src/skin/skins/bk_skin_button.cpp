#include "skin/skins/bk_skin_button.h"

#include "skin/element/bk_types.h"
#include "skin/gfx/dc.h"
#include "skin/style/bk_value_parse.h"

namespace skin {

AttrResult CBkSkinButton::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    if (CBkSkinBase::SetAttribute(n, v, loading) != AttrResult::Unknown) return AttrResult::Ok;
    if (n == "bg") bg_ = ParseColor(v);
    else if (n == "border") border_ = ParseColor(v);
    else if (n == "bgup") bgUp_ = ParseColor(v);
    else if (n == "bgdown") bgDown_ = ParseColor(v);
    else if (n == "bguphover") bgUpHover_ = ParseColor(v);
    else if (n == "bgdownhover") bgDownHover_ = ParseColor(v);
    else if (n == "bguppush") bgUpPush_ = ParseColor(v);
    else if (n == "bgdownpush") bgDownPush_ = ParseColor(v);
    else if (n == "useborder") useBorder_ = ParseInt(v);
    else return AttrResult::Unknown;
    return AttrResult::Ok;
}

void CBkSkinButton::Draw(Dc& dc, const Rect& rect, int state) {
    dc.FillSolidRect(rect, bg_);
    const Rect inner = useBorder_ ? rect.Deflated(2, 2) : rect;
    if (!(state & BkStateDisabled)) {
        const bool pushed = state & BkStatePushDown, hover = state & BkStateHover;
        dc.GradientFill(inner, pushed ? bgUpPush_ : hover ? bgUpHover_ : bgUp_,
                        pushed ? bgDownPush_ : hover ? bgDownHover_ : bgDown_, true);
    }
    if (useBorder_) dc.FrameRect(rect, border_);
}

}  // namespace skin
