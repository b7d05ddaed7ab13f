/*
 * Paints an image button in layers, the skin image for the current state first, then icon, mask
 * and caption, and toggles it on mouse release when it belongs to a group. StateIndex picks the
 * skin image and, for grouped buttons, looks at the states of the whole group through
 * BkGroupRegistry. A click changes the checked states, and the repaint it requests shows the
 * result.
 */
#include "skin/controls/bk_image_btn_wnd.h"

#include "skin/controls/bk_control_util.h"
#include "skin/gfx/dc.h"
#include "skin/skins/bk_skin_base.h"
#include "skin/style/bk_font_pool.h"
#include "skin/style/element_paint.h"

namespace skin {

const BkAttrBinder<CBkImageBtnWnd>& CBkImageBtnWnd::Attributes() {
    static const BkAttrBinder<CBkImageBtnWnd> table = [] {
        BkAttrBinder<CBkImageBtnWnd> t;
        t.Narrow("ico", &CBkImageBtnWnd::ico_)
            .Int("ico_top", &CBkImageBtnWnd::icoTop_)
            .Text("caption", &CBkImageBtnWnd::caption_)
            .Int("caption_top", &CBkImageBtnWnd::captionTop_)
            .Narrow("mask", &CBkImageBtnWnd::mask_);
        return t;
    }();
    return table;
}

AttrResult CBkImageBtnWnd::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    return ChainAttribute<CBkImageWnd>(*this, Attributes(), n, v, loading);
}

int CBkImageBtnWnd::StateIndex() const {
    const uint32_t state = State();
    if (!group_.empty()) {
        bool anyChecked = false;
        for (CBkWindow* member : BkGroupRegistry::Instance().Members(group_))
            anyChecked = anyChecked || (member->State() & BkStateChecked);
        // Once a member is checked, the group uses images 0 to 2 only: a pressed member looks like
        // the checked one (2), a hovered one gets 1, the rest 0. With none checked, the standard
        // index below applies.
        if (anyChecked) {
            if (state & BkStateChecked) return 2;
            return (state & BkStatePushDown) ? 2 : (state & BkStateHover) ? 1 : 0;
        }
    }
    return StandardStateIndex(state, IsDisabledDeep());
}

void CBkImageBtnWnd::OnPaint(Dc& dc) {
    BkPaintContext ctx;
    BeginTextPaint(dc, *this, ctx);
    const Rect& r = GetRect();
    if (CBkSkinBase* skin = FindSkin(skin_)) skin->Draw(dc, r, StateIndex());
    if (CBkSkinBase* ico = FindSkin(ico_)) {
        Size s = ico->GetSize();
        int x = r.left + (r.Width() - s.cx) / 2;
        // An ico_top below 1, the default -1 included, centres the icon: a 32-pixel icon in a
        // 60-pixel button sits 14 pixels down. From 1 on it is the distance from the top.
        int y = icoTop_ < 1 ? r.top + (r.Height() - s.cy) / 2 : r.top + icoTop_;
        ico->Draw(dc, Rect::FromXywh(x, y, s.cx, s.cy), 0);
        // The mask covers the icon while the button is neither checked nor hovered. It is tied to
        // the icon, so without one it is not drawn.
        if (!(State() & (BkStateChecked | BkStateHover))) {
            if (CBkSkinBase* mask = FindSkin(mask_)) mask->Draw(dc, r, 0);
        }
    }
    if (!caption_.empty()) DrawCaption(dc);
    EndTextPaint(dc, ctx);
}

void CBkImageBtnWnd::DrawCaption(Dc& dc) {
    const Rect& r = GetRect();
    Size text = dc.GetTextExtent(caption_);
    Rect box{r.left, r.top + captionTop_, r.right, r.top + captionTop_ + text.cy};
    // A caption wider than the button spills over both sides instead of being cut: 57 pixels of
    // text in a width of 50 move the left edge out by 3 and the right by 4.
    if (text.cx > r.Width()) {
        int extra = text.cx - r.Width();
        box.left -= extra / 2;
        box.right += extra - extra / 2;
    }
    BkFontPool& pool = BkFontPool::Instance();
    if (pool.IsYaHeiFace()) AdjustRectForYaHei(box, DT_BOTTOM, FontSizeSteps(dc.CurrentFont()), pool.BaseHeight());
    int oldMode = dc.SetBkMode(TRANSPARENT);
    dc.DrawText(caption_, box, DT_SINGLELINE | DT_CENTER);
    dc.SetBkMode(oldMode);
}

void CBkImageBtnWnd::OnLButtonUp(WPARAM keys, Point pt) {
    CBkImageWnd::OnLButtonUp(keys, pt);
    if (group_.empty()) return;
    // Clicking the checked member leaves the group with none checked, so its members go back to
    // the standard state images.
    if (State() & BkStateChecked) {
        ChangeState(0, BkStateChecked);
        RequestRepaint();
        return;
    }
    // CheckInGroup repaints the members it unchecks but not this one, hence the request that
    // follows.
    CheckInGroup(*this, group_);
    RequestRepaint();
}

}  // namespace skin
