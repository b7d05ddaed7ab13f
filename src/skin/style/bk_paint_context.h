#pragma once
// BkPaintContext: the device context state an element's text painting changed, so that
// ending it restores exactly that and nothing else.
#include "skin/gfx/bk_font.h"
#include "skin/gfx/gdi_types.h"

namespace skin {

struct BkPaintContext {
    Rect textRect;
    bool fontChanged = false;
    HFont oldFont = nullptr;
    bool textColorChanged = false;
    COLORREF oldTextColor = 0;
    bool bkModeChanged = false;
    int oldBkMode = 0;
    bool bkColorChanged = false;
    COLORREF oldBkColor = 0;
};

}  // namespace skin
