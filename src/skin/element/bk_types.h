#pragma once
// The element tree's shared vocabulary: handles, the element messages (the Windows
// message numbers, kept as the elements' own), state bits, position flags and the
// notification record elements send to their host.
#include <cstdint>

#include "skin/gfx/gdi_types.h"

namespace skin {

using BkElementHandle = int32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

enum BkMessage : unsigned {
    WM_CREATE = 1,
    WM_DESTROY = 2,
    WM_PAINT = 15,
    WM_SHOWWINDOW = 24,
    WM_WINDOWPOSCHANGED = 71,
    WM_NCCALCSIZE = 131,
    WM_MOUSEMOVE = 512,
    WM_LBUTTONDOWN = 513,
    WM_LBUTTONUP = 514,
    WM_LBUTTONDBLCLK = 515,
    WM_RBUTTONDOWN = 516,
    WM_RBUTTONUP = 517,
    WM_MOUSELEAVE = 675,
};

// lparam of WM_WINDOWPOSCHANGED: (x, y) the top-left, (cx, cy) the area the element may use.
struct WindowPos {
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
};

// Mouse positions travel in lparam as two signed 16-bit halves, x low.
constexpr LPARAM MakePointParam(int x, int y) {
    return static_cast<LPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(x)) |
                               (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16));
}
constexpr Point PointFromParam(LPARAM lp) {
    return {static_cast<int16_t>(lp & 0xFFFF), static_cast<int16_t>((lp >> 16) & 0xFFFF)};
}

enum BkState : uint32_t {
    BkStateNormal = 0,
    BkStateHover = 1,
    BkStatePushDown = 2,
    BkStateChecked = 4,
    BkStateInvisible = 8,
    BkStateDisabled = 16,
};

enum BkPosFlag : uint32_t {
    BkPosWidthFixed = 1,
    BkPosWidthAuto = 2,
    BkPosWidthFull = 4,
    BkPosWidthMask = 7,
    BkPosHeightFixed = 16,
    BkPosHeightAuto = 32,
    BkPosHeightFull = 64,
    BkPosHeightMask = 0x70,
    BkPosNotFloat = 256,
    BkPosFloat = 512,
};

enum BkAlign : uint32_t {
    BkAlignTop = 0,
    BkAlignMiddle = 0x1000,
    BkAlignBottom = 0x2000,
    BkAlignLeft = 0,
    BkAlignCenter = 0x4000,
    BkAlignRight = 0x8000,
};

enum BkNotifyCode : int {
    BkNotifyClick = 1,
    BkNotifyRealWndResized = 2,
    BkNotifyMouseHover = 3,
    BkNotifyMouseLeave = 4,
    BkNotifyTabChanging = 5,
    BkNotifyElementMouse = 6,
    BkNotifyLButtonDown = 7,
    BkNotifyLButtonDblClk = 8,
    BkNotifyRButtonDown = 9,
    BkNotifyTabHover = 10,
    BkNotifySliderChanging = 11,
    BkNotifySliderReleased = 12,
    BkNotifyRButtonUp = 13,
    BkNotifyInvalidateRect = 1000,
};

// Events of BkNotifyElementMouse.
inline constexpr int BkElementMouseMove = 3;
inline constexpr int BkElementMouseLeave = 4;

class IBkHost;

// The record of a notification: the header (sender, sender id, code), then the fields
// the code uses — the element's handle and id, a name, a rectangle, an event.
struct BkNotify {
    IBkHost* hwndFrom = nullptr;
    int idFrom = 0;
    int code = 0;
    BkElementHandle handle = 0;
    int elementId = 0;
    const char* name = nullptr;
    Rect rect;
    int event = 0;
};

}  // namespace skin
