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
    WM_VSCROLL = 277,
    WM_MOUSEMOVE = 512,
    WM_LBUTTONDOWN = 513,
    WM_LBUTTONUP = 514,
    WM_LBUTTONDBLCLK = 515,
    WM_RBUTTONDOWN = 516,
    WM_RBUTTONUP = 517,
    WM_MOUSEWHEEL = 522,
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
    BkNotifyList = 14,
    BkNotifyInvalidateRect = 1000,
};

// Events of BkNotifyElementMouse.
inline constexpr int BkElementMouseMove = 3;
inline constexpr int BkElementMouseLeave = 4;

class IBkHost;
class Dc;

// Events of BkNotifyList: on a "listitem" row / on another element inside a row.
enum BkListEvent : int {
    BkListItemClick = 1,
    BkListItemLButtonDown = 2,
    BkListItemRButton = 4,
    BkListItemEnter = 5,
    BkListItemLeave = 6,
    BkListChildEnter = 21,
    BkListChildLButtonDown = 22,
    BkListChildClick = 23,
    BkListChildRButton = 24,
    BkListChildLeave = 26,
};

// The record of a notification: the header (sender, sender id, code), then the fields the
// code uses.
//   1, 3, 4, 7, 8, 9, 13  elementId (and for 1 and 8 the element's name)
//   2                     elementId, rect (the real window's new rect)
//   5  tab changing       elementId, newIndex (page), oldIndex (page), cancel
//   6  element mouse      elementId, name "wnd", event (3 move, 4 leave)
//   10 tab hover          elementId, oldIndex, newIndex (-1 = none)
//   11 slider changing    elementId, newIndex (position), oldIndex (position), cancel
//   12 slider released    elementId, newIndex = oldIndex = position, cancel (nonzero keeps
//                         the stored position)
//   14 list               elementId (the list), row (-1 when not found), name (the list's),
//                         itemId and itemName (the element under the mouse), event (BkListEvent)
//   1000 invalidate       handle, elementId, rect
// The receiver answers through `cancel`; a receiver that does not answer leaves it 0.
struct BkNotify {
    IBkHost* hwndFrom = nullptr;
    int idFrom = 0;
    int code = 0;
    BkElementHandle handle = 0;
    int elementId = 0;
    const char* name = nullptr;
    Rect rect;
    int event = 0;
    int newIndex = 0;
    int oldIndex = 0;
    int cancel = 0;
    int row = -1;
    int itemId = 0;
    const char* itemName = nullptr;
};

// One element message: its number, its two plain parameters (key state, show flag, a
// mouse point packed as MakePointParam), and the typed payload of the messages that carry
// one: the device context of WM_PAINT, the placement of WM_WINDOWPOSCHANGED, the size of
// WM_NCCALCSIZE.
struct BkElementMsg {
    unsigned message = 0;
    WPARAM wp = 0;
    LPARAM lp = 0;
    Dc* dc = nullptr;
    const WindowPos* pos = nullptr;
    Size* size = nullptr;

    Point MousePoint() const { return PointFromParam(lp); }
};

}  // namespace skin
