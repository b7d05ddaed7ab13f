// The one place where Qt's input becomes element messages and notifications: mouse,
// wheel, keys, focus, leave, tooltips, close requests and window-state changes.
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>

#include "skin/host/bk_dialog_view.h"
#include "skin/host/bk_keyboard_stops.h"

namespace skin {

namespace {

constexpr int kTipShowMs = 30000;
constexpr int kResizeBorder = 4;

// The key-state word of a mouse message (MK_LBUTTON 1, MK_RBUTTON 2, MK_SHIFT 4, MK_CONTROL 8).
WPARAM KeyState(const QSinglePointEvent* e) {
    WPARAM keys = 0;
    if (e->buttons() & Qt::LeftButton) keys |= 1;
    if (e->buttons() & Qt::RightButton) keys |= 2;
    if (e->modifiers() & Qt::ShiftModifier) keys |= 4;
    if (e->modifiers() & Qt::ControlModifier) keys |= 8;
    return keys;
}

QPoint Pos(const QSinglePointEvent* e) { return e->position().toPoint(); }
LPARAM PointParam(QPoint pt) { return MakePointParam(pt.x(), pt.y()); }

bool IsRealWindowKind(const CBkWindow* e) { return e->IsElementName("realwnd") || e->IsElementName("realwnd2"); }

Qt::CursorShape EdgeCursor(int edges) {
    const bool h = edges & (Qt::LeftEdge | Qt::RightEdge), v = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (h && v) {
        const bool mainDiagonal = edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge);
        return mainDiagonal ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    return h ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

}  // namespace

void CBkDialogView::ChangeLook(CBkWindow* element, uint32_t add, uint32_t remove) {
    element->ChangeState(add, remove);
    if (element->RepaintsOnStateChange()) RedrawElement(element);
}

void CBkDialogView::SetHover(CBkWindow* element) {
    const BkElementHandle handle = element ? element->Handle() : 0;
    if (CBkWindow* old = Lookup(hover_)) {
        ChangeLook(old, 0, BkStateHover);
        old->SendElementMessage(WM_MOUSELEAVE);
        NotifyElement(BkNotifyMouseLeave, old);
    }
    // The leave notification may have rebuilt the trees.
    element = Lookup(handle);
    if (element && !element->IsDisabledDeep()) ChangeLook(element, BkStateHover, 0);
    hover_ = element ? handle : 0;
    UpdateTip(element);
}

void CBkDialogView::UpdateTip(CBkWindow* element) {
    if (!QToolTip::isVisible()) return;
    const std::wstring tip = TipFor(element);
    if (tip.empty())
        QToolTip::hideText();
    else
        QToolTip::showText(QCursor::pos(), QString::fromStdWString(tip), this,
                           element->GetRect().ToQRect(), kTipShowMs);
}

bool CBkDialogView::IsCaptionPress(QPoint pt, CBkWindow* element, bool dblClick) const {
    if (!element || !layer_.hasHeader || layer_.IsChild()) return false;
    // Hit testing asks the header first: whatever the header answers for, it holds.
    if (header_->ElementAtPoint(pt.x(), pt.y(), 0) == 0) return false;
    if (IsHeaderControlKind(element->ElementName(), options_, dblClick)) return false;
    return dblClick || !element->TakesHeaderPress();
}

void CBkDialogView::StartMove() {
    QWindow* handle = window()->windowHandle();
    if (handle && handle->startSystemMove()) return;
    // No window manager takes the move: follow the cursor (from where it was pressed) until
    // the button comes up.
    manualMove_ = true;
}

int CBkDialogView::ResizeEdgesAt(QPoint pt) const {
    if (!options_.resizeBorders || !layer_.resizable || layer_.IsChild() || !isWindow()) return 0;
    int edges = 0;
    if (pt.x() < kResizeBorder) edges |= Qt::LeftEdge;
    if (pt.x() >= width() - kResizeBorder) edges |= Qt::RightEdge;
    if (pt.y() < kResizeBorder) edges |= Qt::TopEdge;
    if (pt.y() >= height() - kResizeBorder) edges |= Qt::BottomEdge;
    return edges;
}

void CBkDialogView::mouseMoveEvent(QMouseEvent* e) {
    if (captionPressed_ && (e->buttons() & Qt::LeftButton)) {
        captionPressed_ = false;
        StartMove();
    }
    if (manualMove_) {
        window()->move(e->globalPosition().toPoint() - moveOffset_);
        base::mouseMoveEvent(e);
        return;
    }
    const QPoint pt = Pos(e);
    CBkWindow* hit = Lookup(HitTest(pt));
    const BkElementHandle hitHandle = hit ? hit->Handle() : 0;
    CBkWindow* target = options_.pressTracking && pushed_ ? Lookup(pushed_) : hit;
    if (target && !target->IsDisabledDeep()) target->SendElementMessage(WM_MOUSEMOVE, KeyState(e), PointParam(pt));
    hit = Lookup(hitHandle);
    if (!options_.hoverOnlyOnHit || hit) NotifyElement(BkNotifyMouseHover, hit);
    hit = Lookup(hitHandle);
    if (hitHandle != hover_) SetHover(hit);

    hit = Lookup(hover_);
    if (const int edges = ResizeEdgesAt(pt)) {
        setCursor(EdgeCursor(edges));
    } else if (hit && IsRealWindowKind(hit)) {
        // The real window sets its own cursor.
    } else if (hit && !hit->IsDisabledDeep()) {
        hit->ApplyCursor();
    } else {
        setCursor(Qt::ArrowCursor);
    }
    base::mouseMoveEvent(e);
}

void CBkDialogView::mousePressEvent(QMouseEvent* e) {
    const QPoint pt = Pos(e);
    if (e->button() == Qt::LeftButton) {
        if (const int edges = ResizeEdgesAt(pt); edges && window()->windowHandle()) {
            window()->windowHandle()->startSystemResize(static_cast<Qt::Edges>(edges));
            base::mousePressEvent(e);
            return;
        }
        CBkWindow* hit = Lookup(HitTest(pt));
        if (IsSecondPress(e)) {
            DoubleClick(pt);
            base::mousePressEvent(e);
            return;
        }
        if (IsCaptionPress(pt, hit, false)) {
            setFocus(Qt::MouseFocusReason);
            moveOffset_ = e->globalPosition().toPoint() - window()->pos();
            captionPressed_ = !window()->isMinimized() && layer_.movable;
            base::mousePressEvent(e);
            return;
        }
        if (hit && !hit->IsDisabledDeep()) {
            const BkElementHandle handle = hit->Handle();
            // A pressed control takes the keyboard, as a pressed button does.
            SetFocusElement(IsKeyboardControl(*hit) ? handle : 0, false);
            // Qt keeps the mouse with this widget from press to release (its implicit grab):
            // that is the capture a release outside the window needs.
            hover_ = pushed_ = handle;
            ChangeLook(hit, BkStatePushDown, 0);
            hit->SendElementMessage(WM_LBUTTONDOWN, KeyState(e), PointParam(pt));
            if ((hit = Lookup(handle))) NotifyElement(BkNotifyLButtonDown, hit);
        }
    } else if (e->button() == Qt::RightButton) {
        CBkWindow* hit = Lookup(HitTest(pt));
        if (options_.rightButtonUp && hit) {
            rightPushed_ = hit->Handle();
            hit->SendElementMessage(WM_RBUTTONDOWN, KeyState(e), PointParam(pt));
            hit = Lookup(rightPushed_);
        }
        NotifyElement(BkNotifyRButtonDown, hit);
    }
    base::mousePressEvent(e);
}

void CBkDialogView::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint pt = Pos(e);
    if (e->button() == Qt::LeftButton) {
        captionPressed_ = false;
        if (manualMove_) {
            manualMove_ = false;
            base::mouseReleaseEvent(e);
            return;
        }
        const BkElementHandle handle = pushed_;
        // Focus stays with a real child window that has it, unless a control was pressed:
        // that control has the keyboard now.
        const bool controlPressed = handle != 0 && handle == focus_;
        if (controlPressed || !isAncestorOf(QApplication::focusWidget())) setFocus(Qt::MouseFocusReason);
        // Cleared before anything is told: a click may run a nested dialog, and this window
        // must not keep a pressed element while it waits for it.
        pushed_ = 0;
        if (CBkWindow* pressed = Lookup(handle)) {
            ChangeLook(pressed, 0, BkStatePushDown);
            if (handle == hover_) {
                pressed->SendElementMessage(WM_LBUTTONUP, KeyState(e), PointParam(pt));
                if ((pressed = Lookup(handle))) ReportClick(pressed);
            } else if (options_.pressTracking) {
                ChangeLook(pressed, 0, BkStateHover);
                pressed->SendElementMessage(WM_MOUSELEAVE);
                if ((pressed = Lookup(handle))) NotifyElement(BkNotifyMouseLeave, pressed);
            }
        }
    } else if (e->button() == Qt::RightButton && options_.rightButtonUp) {
        const BkElementHandle handle = rightPushed_;
        rightPushed_ = 0;
        CBkWindow* remembered = Lookup(handle);
        if (remembered && HitTest(pt) == handle) {
            remembered->SendElementMessage(WM_RBUTTONUP, KeyState(e), PointParam(pt));
            if ((remembered = Lookup(handle))) NotifyElement(BkNotifyRButtonUp, remembered);
        }
    }
    base::mouseReleaseEvent(e);
}

bool CBkDialogView::IsSecondPress(const QMouseEvent* e) {
    // Qt turns the second press of a double click into a double-click event, unless it did
    // not see the first release (a window manager that took the press for a move): such a
    // press is told apart here by the same time and distance rules.
    const QPoint global = e->globalPosition().toPoint();
    const bool second = lastPressTime_ != 0 && e->timestamp() >= lastPressTime_ &&
                        e->timestamp() - lastPressTime_ <= static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval()) &&
                        (global - lastPressGlobal_).manhattanLength() <= QGuiApplication::styleHints()->mouseDoubleClickDistance();
    // A third press starts anew.
    lastPressTime_ = second ? 0 : e->timestamp();
    lastPressGlobal_ = global;
    return second;
}

void CBkDialogView::DoubleClick(QPoint pt) {
    CBkWindow* hit = Lookup(HitTest(pt));
    if (IsCaptionPress(pt, hit, true) && layer_.resizable) {
        if (window()->isMaximized())
            window()->showNormal();
        else
            window()->showMaximized();
        return;
    }
    if (!isAncestorOf(QApplication::focusWidget())) setFocus(Qt::MouseFocusReason);
    if (hit && options_.pressTracking) {
        const BkElementHandle handle = hit->Handle();
        hit->SendElementMessage(WM_LBUTTONDBLCLK, 1, PointParam(pt));
        hit = Lookup(handle);
    }
    NotifyElement(BkNotifyLButtonDblClk, hit);
}

void CBkDialogView::mouseDoubleClickEvent(QMouseEvent* e) {
    // Qt delivers this in place of the second press. QWidget's own handler would take it for
    // a press (and a second click): it is answered here in full.
    e->accept();
    if (e->button() != Qt::LeftButton) return;
    lastPressTime_ = 0;
    DoubleClick(Pos(e));
}

void CBkDialogView::wheelEvent(QWheelEvent* e) {
    if (options_.wheelToElement) {
        if (CBkWindow* hover = Lookup(hover_)) {
            const auto delta = static_cast<int16_t>(e->angleDelta().y());
            hover->SendElementMessage(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16,
                                      PointParam(e->position().toPoint()));
            e->accept();
            return;
        }
    }
    // The dialogs leave the wheel to the real window under the cursor.
    base::wheelEvent(e);
}

void CBkDialogView::leaveEvent(QEvent* e) {
    lastPressTime_ = 0;
    CBkWindow* last = nullptr;
    BkElementHandle lastHandle = 0;
    if (CBkWindow* hover = Lookup(hover_)) {
        ChangeLook(hover, 0, BkStateHover);
        hover->SendElementMessage(WM_MOUSELEAVE);
        lastHandle = hover_;
    }
    if (CBkWindow* pressed = Lookup(pushed_)) {
        ChangeLook(pressed, 0, BkStatePushDown);
        lastHandle = pushed_;
    }
    hover_ = pushed_ = 0;
    last = Lookup(lastHandle);
    BkNotify nm;
    nm.hwndFrom = this;
    nm.idFrom = options_.senderId;
    nm.code = BkNotifyMouseLeave;
    nm.handle = lastHandle;
    nm.elementId = last ? last->Id() : 0;
    if (sink_) sink_->OnBkNotify(nm);
    base::leaveEvent(e);
}

void CBkDialogView::ReportClick(CBkWindow* element) {
    if (!element->Href().empty())
        OpenLink(element->Href());
    else if (element->Id() != 0)
        NotifyElement(BkNotifyClick, element);
}

void CBkDialogView::keyPressEvent(QKeyEvent* e) {
    if (KeyForFocusElement(e)) {
        e->accept();
        return;
    }
    if (options_.enterEscapeClicks && isWindow() && isEnabled() && !(e->modifiers() & Qt::ControlModifier)) {
        if (e->key() == Qt::Key_Escape)
            ClickButton(2);
        else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            ClickButton(1);
    }
    base::keyPressEvent(e);
}

void CBkDialogView::focusInEvent(QFocusEvent* e) {
    if (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason) {
        // Reached by Tab from outside the trees: the first (or last) stop takes it.
        if (!Lookup(focus_)) {
            const std::vector<CBkWindow*> stops = KeyboardStops();
            if (!stops.empty()) FocusStop(e->reason() == Qt::TabFocusReason ? stops.front() : stops.back(), e->reason());
        } else if (CBkWindow* element = Lookup(focus_)) {
            RedrawRect(element->PaintRect());
        }
        base::focusInEvent(e);
        return;
    }
    if (CBkWindow* element = Lookup(focus_)) RedrawRect(element->PaintRect());
    // The view hands its focus to its first tab stop, as a dialog does.
    QWidget* next = nextInFocusChain();
    if (e->reason() != Qt::MouseFocusReason && next && next != this && isAncestorOf(next) &&
        (next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled())
        next->setFocus(Qt::TabFocusReason);
    base::focusInEvent(e);
}

void CBkDialogView::closeEvent(QCloseEvent* e) {
    base::closeEvent(e);
    // A close request is the Cancel button: the dialog decides whether the window goes.
    e->ignore();
    ClickButton(2);
}

void CBkDialogView::changeEvent(QEvent* e) {
    // A press in another window (a dialog run in between) breaks a double click.
    if (e->type() == QEvent::ActivationChange || e->type() == QEvent::EnabledChange) lastPressTime_ = 0;
    if (e->type() == QEvent::WindowStateChange && isWindow() && isMaximized() && !layer_.resizable) {
        // A window without "resize" is never maximized, also not by a program.
        setWindowState(windowState() & ~Qt::WindowMaximized);
        CenterOnScreen();
    }
    base::changeEvent(e);
}

bool CBkDialogView::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        CBkWindow* hover = Lookup(HitTest(help->pos()));
        const std::wstring tip = TipFor(hover);
        if (!tip.empty())
            QToolTip::showText(help->globalPos(), QString::fromStdWString(tip), this,
                               hover->GetRect().ToQRect(), kTipShowMs);
        else
            QToolTip::hideText();
        return true;
    }
    return base::event(e);
}

}  // namespace skin
