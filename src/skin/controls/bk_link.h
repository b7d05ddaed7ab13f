#pragma once
// "link": a text element whose click opens its "href" or is reported through the host; its
// underline, hover color and hand cursor come from its style.
#include "skin/element/bk_window.h"

namespace skin {

class CBkLink : public CBkWindow {
public:
    const char* ElementName() const override { return "link"; }
};

}  // namespace skin
