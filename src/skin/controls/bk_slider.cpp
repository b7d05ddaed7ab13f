/*
 * Keeps a position of 0 to 100 and a thumb rectangle in step. Setting the position or moving the
 * control places the thumb from the position; a press or drag works the other way, moving the
 * thumb first and then offering the position read from it to the host. A drag ends when the
 * pushed-down state bit falls in ChangeState, not in a button-up handler.
 */
#include "skin/controls/bk_slider.h"

#include <algorithm>

#include "skin/controls/bk_control_util.h"
#include "skin/skins/bk_skin_base.h"

namespace skin {

const BkAttrBinder<BkSlider>& BkSlider::Attributes() {
    static const BkAttrBinder<BkSlider> table = [] {
        BkAttrBinder<BkSlider> t;
        t.Bind("sliderpos", [](BkSlider& s, const std::string& v, bool) {
             s.pos_ = std::clamp(ParseInt(v), 0, 100);
             s.PlaceThumb();
             return AttrResult::Changed;
         })
            .Narrow("skinbg", &BkSlider::skinBg_)
            .Narrow("skin", &BkSlider::skin_)
            .Int("bgleftmargin", &BkSlider::bgLeft_)
            .Int("bgrightmargin", &BkSlider::bgRight_)
            .Int("bgtopmargin", &BkSlider::bgTop_)
            .Int("bgbottommargin", &BkSlider::bgBottom_);
        return t;
    }();
    return table;
}

AttrResult BkSlider::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    return ChainAttribute<CBkWindow>(*this, Attributes(), n, v, loading);
}

int BkSlider::ThumbWidth() const {
    const int w = SkinSize(skin_).cx;
    return w > 0 ? w : 10;
}

void BkSlider::PlaceThumb() {
    const Rect& r = GetRect();
    const int tw = ThumbWidth();
    // The thumb travels the width less its own: in a rect 210 wide with a thumb of 10, position 50
    // puts it 200 * 50 / 100 = 100 from the left.
    const int left = r.left + (r.Width() - tw) * pos_ / 100;
    thumb_ = {left, r.top, left + tw, r.bottom};
}

void BkSlider::MoveThumbTo(int x) {
    const Rect& r = GetRect();
    const int tw = ThumbWidth();
    // The outer max wins, so a thumb wider than the rect stays at the left edge.
    const int left = std::max(r.left, std::min(x, r.right - tw));
    thumb_ = {left, r.top, left + tw, r.bottom};
}

int BkSlider::PositionFromThumb() const {
    const int span = GetRect().Width() - ThumbWidth();
    // A thumb as wide as the rect has no travel; it reads as 0, which also avoids dividing by
    // zero.
    return span == 0 ? 0 : (thumb_.left - GetRect().left) * 100 / span;
}

void BkSlider::OfferPosition(int oldLeft) {
    const int next = PositionFromThumb();
    if (next == pos_) return;
    const int old = pos_;
    // pos_ keeps the old value until the host has answered.
    BkNotify answer = NotifyHost(BkNotifySliderChanging, [next, old](BkNotify& nm) {
        nm.newIndex = next;
        nm.oldIndex = old;
    });
    if (answer.cancel)
        MoveThumbTo(oldLeft);
    else
        pos_ = next;
}

void BkSlider::OnWindowPosChanged(const WindowPos& pos) {
    CBkWindow::OnWindowPosChanged(pos);
    PlaceThumb();
}

void BkSlider::OnPaint(Dc& dc) {
    const Rect& r = GetRect();
    if (CBkSkinBase* bg = FindSkin(skinBg_))
        bg->Draw(dc, Rect{r.left + bgLeft_, r.top + bgTop_, r.right - bgRight_, r.bottom - bgBottom_}, 0);
    if (CBkSkinBase* thumb = FindSkin(skin_)) thumb->Draw(dc, thumb_, dragging_ ? 2 : thumbHover_ ? 1 : 0);
}

void BkSlider::OnLButtonDown(WPARAM keys, Point pt) {
    CBkWindow::OnLButtonDown(keys, pt);
    dragging_ = true;
    if (thumb_.Contains(pt.x, pt.y)) {
        // Keeps the grabbed point under the mouse: a press at 57 on a thumb starting at 50 gives
        // 7, and a move to 80 then puts the thumb at 73.
        dragOffset_ = pt.x - thumb_.left;
    } else {
        const int oldLeft = thumb_.left;
        MoveThumbTo(pt.x - ThumbWidth() / 2);
        dragOffset_ = pt.x - thumb_.left;
        OfferPosition(oldLeft);
    }
    RequestRepaint();
}

void BkSlider::OnMouseMove(WPARAM keys, Point pt) {
    CBkWindow::OnMouseMove(keys, pt);
    thumbHover_ = thumb_.Contains(pt.x, pt.y);
    if (dragging_) {
        const int oldLeft = thumb_.left;
        MoveThumbTo(pt.x - dragOffset_);
        if (thumb_.left != oldLeft) OfferPosition(oldLeft);
    }
    RequestRepaint();
}

void BkSlider::OnMouseLeave() {
    CBkWindow::OnMouseLeave();
    thumbHover_ = false;
    RequestRepaint();
}

uint32_t BkSlider::ChangeState(uint32_t add, uint32_t remove) {
    const uint32_t old = CBkWindow::ChangeState(add, remove);
    const bool released = (old & BkStatePushDown) && !(State() & BkStatePushDown);
    if (released && dragging_) {
        // Cleared before the notification, so a state change made by the host while it answers
        // does not report the release again.
        dragging_ = false;
        RequestRepaint();
        const int at = pos_;
        BkNotify answer = NotifyHost(BkNotifySliderReleased, [at](BkNotify& nm) {
            nm.newIndex = at;
            nm.oldIndex = at;
        });
        if (!answer.cancel) pos_ = PositionFromThumb();
    }
    return old;
}

}  // namespace skin
