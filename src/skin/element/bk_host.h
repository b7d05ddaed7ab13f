#pragma once
// IBkHost: what an element tree needs of the window that hosts it. The host window
// (the dialog host) implements it; tests use a fake.
#include "skin/element/bk_types.h"

namespace skin {

class IBkHost {
public:
    virtual ~IBkHost() = default;
    // False once the window is gone; elements then stop talking to it.
    virtual bool IsWindow() const = 0;
    // The host window's own control id, carried in the notification header.
    virtual int ControlId() const = 0;
    // WM_NOTIFY to the host: wparam is the control id of the header.
    virtual LRESULT Notify(int idFrom, BkNotify& record) = 0;
    // Shows or hides the host's real child window with the control id.
    virtual void ShowRealWindow(int controlId, bool show) = 0;
    // Sets the platform cursor (IDC_ARROW, IDC_HAND).
    virtual void SetCursor(int cursorId) = 0;
};

}  // namespace skin
