// The keyboard among windowless elements: Tab and Shift+Tab walk the controls and the real
// windows of the trees in document order (round the window), the focused control shows a
// dotted ring while the keyboard is in use, and Space and Enter work it as a click does; a
// tab control turns its pages with the arrows.
#include <algorithm>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

#include "skin/controls/bk_tab_ctrl.h"
#include "skin/gfx/dc.h"
#include "skin/host/bk_accessible.h"
#include "skin/host/bk_dialog_view.h"
#include "skin/host/bk_keyboard_stops.h"

namespace skin {

namespace {

constexpr QRgb kRingColor = 0xFF404040;

// Kinds Enter works on; on the others (a tick box, a tab strip) Enter stays the dialog's OK.
bool EnterClicks(const CBkWindow& e) {
    return !e.IsElementName("check") && !e.IsElementName("radio") && !e.IsElementName("customradio") &&
           !e.IsElementName("tabctrl");
}

// The next page with a tab, from `from` in direction `step`; -1 when there is none.
int NextTab(const CBkTabCtrl& tabs, int from, int step) {
    for (int i = from + step; i >= 0 && i < static_cast<int>(tabs.PageCount()); i += step)
        if (!tabs.Page(static_cast<size_t>(i))->IsTabHidden()) return i;
    return -1;
}

}  // namespace

std::vector<CBkWindow*> CBkDialogView::KeyboardStops() {
    std::vector<CBkWindow*> stops;
    for (CBkDialog* tree : {header_.get(), body_.get(), footer_.get()}) CollectKeyboardStops(*tree, stops);
    // A real window is a stop only while it can take the focus.
    std::erase_if(stops, [this](CBkWindow* e) {
        if (!IsRealWindowElement(*e)) return false;
        QWidget* w = RealWindow(e->Id());
        return !w || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus);
    });
    return stops;
}

void CBkDialogView::SetFocusElement(BkElementHandle handle, bool ring) {
    if (handle == focus_ && ring == focusRing_) return;
    if (CBkWindow* old = Lookup(focus_)) RedrawRect(old->PaintRect());
    const bool moved = handle != focus_;
    focus_ = handle;
    focusRing_ = ring;
    if (CBkWindow* now = Lookup(focus_)) RedrawRect(now->PaintRect());
    if (moved && hasFocus()) NotifyAccessibleFocus(this, focus_);
}

void CBkDialogView::ActivateElement(BkElementHandle handle) {
    CBkWindow* element = Lookup(handle);
    if (element && element->IsShownDeep() && !element->IsDisabledDeep()) ClickByKey(element);
}

void CBkDialogView::FocusStop(CBkWindow* stop, Qt::FocusReason reason) {
    if (!stop) return;
    if (IsRealWindowElement(*stop)) {
        SetFocusElement(0, false);
        if (QWidget* w = RealWindow(stop->Id())) w->setFocus(reason);
        return;
    }
    SetFocusElement(stop->Handle(), true);
    if (!hasFocus()) setFocus(reason);
}

bool CBkDialogView::focusNextPrevChild(bool next) {
    const std::vector<CBkWindow*> stops = KeyboardStops();
    if (stops.empty()) return base::focusNextPrevChild(next);
    // Where the focus is now: a focused element of this view, or a stop's real window.
    QWidget* focused = QApplication::focusWidget();
    int at = -1;
    for (size_t i = 0; i < stops.size() && at < 0; ++i) {
        if (IsRealWindowElement(*stops[i])) {
            QWidget* w = RealWindow(stops[i]->Id());
            if (focused && focused != this && w && (w == focused || w->isAncestorOf(focused))) at = static_cast<int>(i);
        } else if (focused == this && stops[i]->Handle() == focus_) {
            at = static_cast<int>(i);
        }
    }
    const int count = static_cast<int>(stops.size());
    const int target = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    FocusStop(stops[static_cast<size_t>(target)], next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void CBkDialogView::ClickByKey(CBkWindow* element) {
    const BkElementHandle handle = element->Handle();
    const Rect r = element->GetRect();
    const LPARAM at = MakePointParam((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // The press and the release of a click, at the element's centre.
    ChangeLook(element, BkStatePushDown, 0);
    element->SendElementMessage(WM_LBUTTONDOWN, 1, at);
    if ((element = Lookup(handle))) NotifyElement(BkNotifyLButtonDown, element);
    if (!(element = Lookup(handle))) return;
    ChangeLook(element, 0, BkStatePushDown);
    element->SendElementMessage(WM_LBUTTONUP, 0, at);
    if ((element = Lookup(handle))) ReportClick(element);
}

bool CBkDialogView::KeyForFocusElement(QKeyEvent* e) {
    CBkWindow* element = hasFocus() ? Lookup(focus_) : nullptr;
    if (!element || !element->IsShownDeep() || element->IsDisabledDeep()) return false;
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    if (auto* tabs = dynamic_cast<CBkTabCtrl*>(element)) {
        int step = 0;
        if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Up) step = -1;
        if (e->key() == Qt::Key_Right || e->key() == Qt::Key_Down) step = 1;
        if (step == 0) return false;
        SetFocusElement(focus_, true);
        if (const int page = NextTab(*tabs, tabs->CurrentPage(), step); page >= 0) tabs->SelectPage(page);
        return true;
    }
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (e->key() != Qt::Key_Space && !(enter && EnterClicks(*element))) return false;
    SetFocusElement(focus_, true);
    ClickByKey(element);
    return true;
}

void CBkDialogView::PaintFocusRing(Dc& dc) {
    const CBkWindow* element = focusRing_ && hasFocus() ? Lookup(focus_) : nullptr;
    if (!element || !element->IsShownDeep() || element->IsDisabledDeep()) return;
    const QRect r = element->GetRect().ToQRect().adjusted(1, 1, -2, -2);
    if (r.width() < 2 || r.height() < 2) return;
    QPainter& p = dc.Painter();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgba(kRingColor), 1, Qt::DotLine));
    p.drawRect(r);
    p.restore();
}

void CBkDialogView::focusOutEvent(QFocusEvent* e) {
    // The ring shows only while this window has the focus.
    if (CBkWindow* element = Lookup(focus_)) RedrawRect(element->PaintRect());
    base::focusOutEvent(e);
}

}  // namespace skin
