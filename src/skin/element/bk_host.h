#pragma once
// IBkHost: what an element tree needs of the window that hosts it. The host window
// (the dialog host) implements it; tests use a fake. Every call is made on the host's UI
// thread except PostToUi.
#include <functional>
#include <string>

#include "skin/element/bk_types.h"

namespace skin {

class IBkHost {
public:
    virtual ~IBkHost() = default;
    // False once the window is gone; elements then stop talking to it.
    virtual bool IsWindow() const = 0;
    // The host window's own control id, carried in the notification header.
    virtual int ControlId() const = 0;
    // WM_NOTIFY to the host: wparam is the control id of the header. A record with a cancel
    // flag comes back carrying the receiver's answer.
    virtual LRESULT Notify(int idFrom, BkNotify& record) = 0;
    // WM_NOTIFY to the host window's parent, past the host (rich-text link clicks).
    virtual LRESULT NotifyParent(int idFrom, BkNotify& record) = 0;
    // Sets the platform cursor (IDC_ARROW, IDC_HAND).
    virtual void SetCursor(int cursorId) = 0;

    // --- the host's real child windows, found by control id; an id without a window is
    // --- ignored (and reads as not visible)
    virtual void ShowRealWindow(int controlId, bool show) = 0;
    virtual bool IsRealWindowVisible(int controlId) const = 0;
    // Moves and sizes the child window to `rect` (host client coordinates) without redrawing.
    virtual void MoveRealWindow(int controlId, const Rect& rect) = 0;
    // Invalidates the child window (erasing) and applies a frame change without moving,
    // sizing or reordering it.
    virtual void InvalidateRealWindow(int controlId) = 0;
    // Has the child window repaint now, in step with the element tree's paint.
    virtual void UpdateRealWindow(int controlId) = 0;
    // Destroys the child window: the element that owns it is going away.
    virtual void DestroyRealWindow(int controlId) = 0;

    // --- tooltip: the text shown while the mouse is over the element
    virtual void SetElementTip(BkElementHandle element, const std::wstring& tip) = 0;
    virtual void ClearElementTip(BkElementHandle element) = 0;

    // Redraws the element's rectangle (the host's RedrawElement).
    virtual void RedrawElement(BkElementHandle element) = 0;
    // Opens an "href" with the system's handler; answers false for what it refuses to open.
    virtual bool OpenHref(const std::wstring& href) = 0;
    // Runs `work` later on the host's UI thread. Callable from any thread; never waits.
    virtual void PostToUi(std::function<void()> work) = 0;
};

}  // namespace skin
