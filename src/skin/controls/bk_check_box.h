#pragma once
// "check": a tick box that toggles when the button is released inside it.
#include "skin/controls/bk_box_button.h"

namespace skin {

class CBkCheckBox : public CBkBoxButton {
public:
    CBkCheckBox() : CBkBoxButton(13, 4, false) {}
    const char* ElementName() const override { return "check"; }

protected:
    void OnLButtonUp(WPARAM keys, Point pt) override {
        CBkBoxButton::OnLButtonUp(keys, pt);
        if (!GetRect().Contains(pt.x, pt.y)) return;
        if (IsChecked())
            ChangeState(0, BkStateChecked);
        else
            ChangeState(BkStateChecked, 0);
        RequestRepaint();
    }
};

}  // namespace skin
