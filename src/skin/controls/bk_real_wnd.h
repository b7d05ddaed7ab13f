#pragma once
// "realwnd" and "realwnd2": stand for the host's real child window whose control id is the
// element's id. The element moves and sizes that window with its own rect and shows it only
// while the element and all its ancestors are shown.
#include "skin/element/bk_window.h"

namespace skin {

class CBkRealWnd : public CBkWindow {
public:
    const char* ElementName() const override { return "realwnd"; }
    bool RepaintsOnStateChange() const override { return false; }
    void ShowWalk(bool show, bool visible) override;

protected:
    void OnPaint(Dc&) override {}
    void OnShowWindow(bool show) override;
    void OnWindowPosChanged(const WindowPos& pos) override;
    void OnDestroy() override;
};

class CBkRealWnd2 : public CBkRealWnd {
public:
    const char* ElementName() const override { return "realwnd2"; }

protected:
    // Has the child window repaint in step with the tree.
    void OnPaint(Dc&) override;
};

}  // namespace skin
