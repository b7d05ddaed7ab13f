#pragma once
// "slider": a horizontal slider of position 0-100 with a thumb that follows presses and
// drags; every change is offered to the host first, which may refuse it.
#include "skin/element/bk_window.h"

namespace skin {

class BkSlider : public CBkWindow {
public:
    const char* ElementName() const override { return "slider"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;
    // The host clearing the pressed state ends a drag.
    uint32_t ChangeState(uint32_t add, uint32_t remove) override;

    int Position() const { return pos_; }
    const Rect& Thumb() const { return thumb_; }

protected:
    void OnPaint(Dc& dc) override;
    void OnWindowPosChanged(const WindowPos& pos) override;
    void OnLButtonDown(WPARAM keys, Point pt) override;
    void OnMouseMove(WPARAM keys, Point pt) override;
    void OnMouseLeave() override;

private:
    static const BkAttrBinder<BkSlider>& Attributes();
    int ThumbWidth() const;
    void PlaceThumb();
    // The thumb's left edge at x, kept inside the rect.
    void MoveThumbTo(int x);
    int PositionFromThumb() const;
    // Offers the thumb's new position to the host; a refusal puts the thumb back at `oldLeft`.
    void OfferPosition(int oldLeft);

    int pos_ = 0;
    Rect thumb_;
    int dragOffset_ = 0;
    bool dragging_ = false;
    bool thumbHover_ = false;
    std::string skinBg_;
    std::string skin_;
    int bgLeft_ = 0, bgRight_ = 0, bgTop_ = 0, bgBottom_ = 0;
};

}  // namespace skin
