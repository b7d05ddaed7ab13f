#pragma once
// IListParent: what the scrolling view asks its owner about the items it shows. Item
// rectangles are in document coordinates (the view's top is the scroll offset).
#include <optional>
#include <string>

#include "skin/gfx/gdi_types.h"

namespace skin {
class Dc;
}

namespace mainwnd {

class CListViewMgr;

// The mouse messages the view hands on, with the system's numbers.
enum ListMouse : int {
    kListMouseMove = 0x200,
    kListButtonDown = 0x201,
    kListButtonUp = 0x202,
    kListMouseLeave = 0x2A3,
};

class IListParent {
public:
    virtual ~IListParent() = default;
    // `rect` is the item's rectangle in the view's window coordinates.
    virtual void DrawItem(skin::Dc& dc, int index, const skin::Rect& rect, bool selected, bool hot,
                          const skin::Rect& clip) = 0;
    virtual skin::Rect GetItemRect(int index, int width, int top) = 0;
    // Nonzero when handled; x and y are document coordinates.
    virtual int OnItemMouse(int index, int x, int y, int message, const skin::Rect& rect) = 0;
    virtual std::optional<std::wstring> GetItemTip(int index, int x, int y) = 0;
    virtual int GetTotalHeight() = 0;
    virtual void SetViewManager(CListViewMgr* view) = 0;
};

}  // namespace mainwnd
