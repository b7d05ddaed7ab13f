/*
 * Draws two skins one over the other, both with the same image index taken from the element's
 * state. Either skin may be missing without stopping the other.
 */
#include "skin/controls/bk_imgbtnsized.h"

#include "skin/controls/bk_control_util.h"
#include "skin/skins/bk_skin_base.h"

namespace skin {

const BkAttrBinder<CBkImgbtnsized>& CBkImgbtnsized::Attributes() {
    static const BkAttrBinder<CBkImgbtnsized> table = [] {
        BkAttrBinder<CBkImgbtnsized> t;
        t.Narrow("skin", &CBkImgbtnsized::skin_)
            .Narrow("skinmid", &CBkImgbtnsized::skinMid_)
            .Int("left", &CBkImgbtnsized::left_);
        return t;
    }();
    return table;
}

AttrResult CBkImgbtnsized::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    return ChainAttribute<CBkWindow>(*this, Attributes(), n, v, loading);
}

void CBkImgbtnsized::OnNcCalcSize(bool areaOffered, Size& size) {
    // Only the outer skin takes part in measuring; the middle one is fitted into the resulting
    // rect.
    MeasureWithOwnSize(areaOffered, size, SkinSize(skin_));
}

void CBkImgbtnsized::OnPaint(Dc& dc) {
    const uint32_t s = State();
    // Pressed wins when both bits are set.
    const int index = (s & BkStatePushDown) ? 2 : (s & BkStateHover) ? 1 : 0;
    const Rect& r = GetRect();
    if (CBkSkinBase* skin = FindSkin(skin_)) skin->Draw(dc, r, index);
    // An element from x 10 to 110 with left 8 puts the middle skin at 18 to 102.
    if (CBkSkinBase* mid = FindSkin(skinMid_)) mid->Draw(dc, Rect{r.left + left_, r.top, r.right - left_, r.bottom}, index);
}

}  // namespace skin
