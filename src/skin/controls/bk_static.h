#pragma once
// "text": the base element under its own name — it measures and draws its inner text with
// its style.
#include "skin/element/bk_window.h"

namespace skin {

class CBkStatic : public CBkWindow {
public:
    const char* ElementName() const override { return "text"; }
};

}  // namespace skin
