/*
 * Passes the element's showing, moving and destruction on to the host, which finds the real window
 * by Id(). Without a host these steps are skipped.
 */
#include "skin/controls/bk_real_wnd.h"

namespace skin {

void CBkRealWnd::ShowWalk(bool show, bool visible) {
    if (Host()) Host()->ShowRealWindow(Id(), show && visible);
}

void CBkRealWnd::OnShowWindow(bool show) {
    CBkWindow::OnShowWindow(show);
    if (show) {
        const CBkWindow* parent = Parent();
        // Under a hidden ancestor the window is not shown yet; hiding needs no such check.
        if (parent && !parent->IsShownDeep()) return;
    }
    if (Host()) Host()->ShowRealWindow(Id(), show);
}

void CBkRealWnd::OnWindowPosChanged(const WindowPos& pos) {
    const Rect old = GetRect();
    CBkWindow::OnWindowPosChanged(pos);
    IBkHost* host = Host();
    if (!host || GetRect() == old) return;
    host->MoveRealWindow(Id(), GetRect());
    // Sent after the move, with the new rect.
    NotifyHost(BkNotifyRealWndResized, [this](BkNotify& nm) { nm.rect = GetRect(); });
    if (host->IsRealWindowVisible(Id())) host->InvalidateRealWindow(Id());
}

void CBkRealWnd::OnDestroy() {
    if (Host()) Host()->ShowRealWindow(Id(), false);
}

void CBkRealWnd2::OnPaint(Dc&) {
    if (Host()) Host()->UpdateRealWindow(Id());
}

}  // namespace skin
