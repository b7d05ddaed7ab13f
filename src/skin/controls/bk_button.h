#pragma once
// "button": a text element that always repaints when hovered or pressed.
#include "skin/element/bk_window.h"

namespace skin {

class CBkButton : public CBkWindow {
public:
    const char* ElementName() const override { return "button"; }
    bool RepaintsOnStateChange() const override { return true; }
};

}  // namespace skin
