/*
 * Draws a skin as a picture in three ways: plain or grayed, with an alpha value, or rotated. The
 * shared base class holds the skin name and the sub-image number and measures the element by the
 * skin's size; each derived class adds one attribute of its own and its painting. The skin is
 * looked up by name on every paint, and a missing one leaves the element blank.
 */
#include "skin/controls/bk_image_ex.h"

#include "skin/controls/bk_control_util.h"
#include "skin/gfx/dc.h"
#include "skin/skins/bk_skin_base.h"

namespace skin {

const BkAttrBinder<CBkSkinPictureWnd>& CBkSkinPictureWnd::Attributes() {
    static const BkAttrBinder<CBkSkinPictureWnd> table = [] {
        BkAttrBinder<CBkSkinPictureWnd> t;
        t.Narrow("skin", &CBkSkinPictureWnd::skin_).Int("sub", &CBkSkinPictureWnd::sub_);
        return t;
    }();
    return table;
}

AttrResult CBkSkinPictureWnd::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    return ChainAttribute<CBkWindow>(*this, Attributes(), n, v, loading);
}

void CBkSkinPictureWnd::OnNcCalcSize(bool areaOffered, Size& size) {
    MeasureWithOwnSize(areaOffered, size, SkinSize(skin_));
}

// Sub-images lie side by side from the left, each as large as the skin's reported size: number 2
// of a 16 × 16 skin starts at x = 32.
Rect CBkSkinPictureWnd::SubImageRect(const Size& s) const { return Rect::FromXywh(sub_ * s.cx, 0, s.cx, s.cy); }

AttrResult CBkImgGray::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    static const BkAttrBinder<CBkImgGray> own = [] {
        BkAttrBinder<CBkImgGray> t;
        t.Int("gray", &CBkImgGray::gray_);
        return t;
    }();
    // The class's own table goes in together with its base class, through which "skin" and "sub"
    // stay available next to "gray".
    return ChainAttribute<CBkSkinPictureWnd>(*this, own, n, v, loading);
}

void CBkImgGray::OnPaint(Dc& dc) {
    CBkSkinBase* skin = FindSkin(skin_);
    if (!skin) return;
    const Size s = skin->GetSize();
    // The source is the rect of the skin's size at the origin, so sub_ plays no part here, unlike
    // in the other two picture kinds.
    const Rect whole{0, 0, s.cx, s.cy};
    if (gray_)
        skin->DrawPartGray(dc, GetRect(), whole);
    else
        skin->DrawPartStretched(dc, GetRect(), whole);
}

AttrResult CBkImageEx::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    static const BkAttrBinder<CBkImageEx> own = [] {
        BkAttrBinder<CBkImageEx> t;
        t.Int("alpha", &CBkImageEx::alpha_);
        return t;
    }();
    return ChainAttribute<CBkSkinPictureWnd>(*this, own, n, v, loading);
}

void CBkImageEx::OnPaint(Dc& dc) {
    if (CBkSkinBase* skin = FindSkin(skin_)) skin->DrawPartAlpha(dc, GetRect(), SubImageRect(skin->GetSize()), alpha_);
}

AttrResult CBkImageRotale::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    static const BkAttrBinder<CBkImageRotale> own = [] {
        BkAttrBinder<CBkImageRotale> t;
        t.Int("angle", &CBkImageRotale::angle_);
        return t;
    }();
    return ChainAttribute<CBkSkinPictureWnd>(*this, own, n, v, loading);
}

void CBkImageRotale::OnPaint(Dc& dc) {
    CBkSkinBase* skin = FindSkin(skin_);
    if (!skin) return;
    const Rect& r = GetRect();
    const Rect src = SubImageRect(skin->GetSize());
    // Without an angle the picture is stretched directly, and the device context's state need not
    // be saved.
    if (!angle_) {
        skin->DrawPartStretched(dc, r, src);
        return;
    }
    // The rotation applies to whatever is drawn after it, so the state is saved first;
    // RestoreDC(-1) returns to that latest save and keeps later elements upright.
    dc.SaveDC();
    // The turn is about the element's centre. Dividing by 2.0 keeps the half pixel of odd sizes: a
    // width of 15 gives 7.5.
    dc.RotateAt(angle_, QPointF(r.left + r.Width() / 2.0, r.top + r.Height() / 2.0));
    skin->DrawPartOnGraphics(dc, r, src);
    dc.RestoreDC(-1);
}

}  // namespace skin
