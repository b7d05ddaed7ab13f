/*
 * Lays out, paints and scrolls a column of rows and passes mouse input on to the elements in them.
 * Each row lives in its own coordinates starting at 0,0; RowRect() maps it into the list from its
 * stacked top and the scroll position, and painting, hit-testing and repaint requests convert
 * through it. Layout() must have run before RowRect() is used. Mouse messages enter through
 * HandleMessage(), go to the scroll bar or to the element under the mouse, and are then reported
 * to the real host by NotifyList(). Repaint requests from rows travel the other way, through the
 * message window. Hover and press are kept as handles and looked up at each use.
 */
#include "skin/listwnd/bk_list_wnd.h"

#include <algorithm>

#include "skin/element/bk_attr_binder.h"
#include "skin/element/bk_handle_map.h"
#include "skin/element/bk_xml.h"
#include "skin/gfx/dc.h"
#include "skin/listwnd/bk_list_item.h"
#include "skin/listwnd/bk_scroll_bar_wnd.h"

namespace skin {

namespace {

// The left button in the key state of a mouse message (MK_LBUTTON).
constexpr WPARAM kLeftButtonHeld = 1;

CBkWindow* Lookup(BkElementHandle handle) { return handle ? BkHandleMap::Instance().Lookup(handle) : nullptr; }

// Rectangles that do not overlap give a right or bottom edge that is not beyond the left or top
// one, so callers test IsEmpty() before using the result.
Rect Intersect(const Rect& a, const Rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

}  // namespace

// --- the message window ---------------------------------------------------------------

bool CBkMsgWnd::IsWindow() const { return list_.RealHost() && list_.RealHost()->IsWindow(); }
int CBkMsgWnd::ControlId() const { return list_.RealHost() ? list_.RealHost()->ControlId() : 0; }

LRESULT CBkMsgWnd::Notify(int, BkNotify& record) {
    // What the list does not take stays here: rows report to the host through the list.
    back_.ProcessMsgBack(record);
    return 0;
}

// This and the forwarding calls below fetch the real host each time, since the list may have none;
// the request is then dropped.
void CBkMsgWnd::SetCursor(int cursorId) {
    if (IBkHost* h = list_.RealHost()) h->SetCursor(cursorId);
}
void CBkMsgWnd::ShowRealWindow(int controlId, bool show) {
    if (IBkHost* h = list_.RealHost()) h->ShowRealWindow(controlId, show);
}
bool CBkMsgWnd::IsRealWindowVisible(int controlId) const {
    return list_.RealHost() && list_.RealHost()->IsRealWindowVisible(controlId);
}
void CBkMsgWnd::MoveRealWindow(int controlId, const Rect& rect) {
    if (IBkHost* h = list_.RealHost()) h->MoveRealWindow(controlId, rect);
}
void CBkMsgWnd::InvalidateRealWindow(int controlId) {
    if (IBkHost* h = list_.RealHost()) h->InvalidateRealWindow(controlId);
}
void CBkMsgWnd::UpdateRealWindow(int controlId) {
    if (IBkHost* h = list_.RealHost()) h->UpdateRealWindow(controlId);
}
void CBkMsgWnd::DestroyRealWindow(int controlId) {
    if (IBkHost* h = list_.RealHost()) h->DestroyRealWindow(controlId);
}
void CBkMsgWnd::SetElementTip(BkElementHandle element, const std::wstring& tip) {
    if (IBkHost* h = list_.RealHost()) h->SetElementTip(element, tip);
}
void CBkMsgWnd::ClearElementTip(BkElementHandle element) {
    if (IBkHost* h = list_.RealHost()) h->ClearElementTip(element);
}
void CBkMsgWnd::RedrawElement(BkElementHandle element) {
    // The element's rectangle is in row coordinates; InvalidateRowRect() moves it into the list
    // and clips it.
    if (CBkWindow* e = Lookup(element)) list_.InvalidateRowRect(element, e->GetRect());
}
bool CBkMsgWnd::OpenHref(const std::wstring& href) { return list_.RealHost() && list_.RealHost()->OpenHref(href); }
void CBkMsgWnd::PostToUi(std::function<void()> work) {
    if (IBkHost* h = list_.RealHost()) h->PostToUi(std::move(work));
}

// --- the list ---------------------------------------------------------------------------

CBkListWnd::CBkListWnd() : msgWnd_(*this, *this) {}

// Defined here and not in the header, where the row and scroll bar types are only declared:
// unique_ptr needs the complete types to delete them.
CBkListWnd::~CBkListWnd() = default;

AttrResult CBkListWnd::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    static const BkAttrBinder<CBkListWnd> table = [] {
        BkAttrBinder<CBkListWnd> t;
        // LoadChildElements() reads this name when it creates the bar, so a later change has no
        // effect until the children are loaded again.
        t.Narrow("scrollclass", &CBkListWnd::scrollClass_)
            .Int("externline", &CBkListWnd::externLine_)
            .Int("wheelmove", &CBkListWnd::wheelMove_);
        return t;
    }();
    return ChainAttribute<CBkDialog>(*this, table, n, v, loading);
}

bool CBkListWnd::LoadChildElements(pugi::xml_node first) {
    // Drops the rows and bar of an earlier load, so that loading again replaces them instead of
    // adding to them.
    OnDestroy();
    for (pugi::xml_node x = first; x; x = NextElement(x)) {
        std::unique_ptr<CBkWindow> child = CreateChild(x.name());
        auto* item = dynamic_cast<CBkListItem*>(child.get());
        if (!item) continue;  // only rows stay
        // Ownership moves from the base-class pointer to the typed one; without the release both
        // would delete the row.
        child.release();
        std::unique_ptr<CBkListItem> row(item);
        row->SetParentHandle(Handle());
        row->SetControlCreator(ControlCreator());
        row->AttachHost(&msgWnd_);
        // A row fills the width the list gives it unless its XML says otherwise.
        row->SetAttribute("pos", "0,0,-0,-0", true);
        row->LoadFromXml(x);
        rows_.push_back(std::move(row));
    }
    // If the class name does not yield a CBkWindowScollBar, the list has no bar: the position
    // stays 0 and ScrollTo() does nothing.
    std::unique_ptr<CBkWindow> bar = CreateChild(scrollClass_.c_str());
    if (auto* scroll = dynamic_cast<CBkWindowScollBar*>(bar.get())) {
        bar.release();
        scrollBar_.reset(scroll);
        scrollBar_->SetParentHandle(Handle());
        scrollBar_->AttachHost(&msgWnd_);
        // The bar takes the strip the list gives it (it has no text to measure).
        scrollBar_->SetAttribute("pos", "0,0,-0,-0", true);
    }
    return true;
}

void CBkListWnd::OnDestroy() {
    // Rows get WM_DESTROY while they still exist and are in the list; only then are they freed.
    for (auto& row : rows_) row->SendElementMessage(WM_DESTROY);
    rows_.clear();
    rowTops_.clear();
    scrollBar_.reset();
    // These refer to elements that are now gone. A thumb grip must not outlive the bar either,
    // because MouseMove() uses the bar without a null test while the grip is set.
    hover_ = pushed_ = 0;
    thumbGrip_ = -1;
    CBkDialog::OnDestroy();
}

void CBkListWnd::AttachHost(IBkHost* host) {
    // Rows and the scroll bar keep the message window as their host.
    CBkWindow::AttachHost(host);
}

// Answers with the list itself and never with a row element, so the caller does not learn of the
// rows; HitRow() finds the element inside.
BkElementHandle CBkListWnd::ElementAtPoint(int x, int y, int) { return GetRect().Contains(x, y) ? Handle() : 0; }

CBkWindow* CBkListWnd::FindById(int id) {
    // The rows themselves are tried before their contents, so a row's id wins over the same id on
    // a child of an earlier row.
    for (auto& row : rows_)
        if (row->Id() == id) return row.get();
    for (auto& row : rows_)
        if (CBkWindow* found = row->FindById(id)) return found;
    return nullptr;
}

void CBkListWnd::OnWindowPosChanged(const WindowPos& pos) {
    CBkDialog::OnWindowPosChanged(pos);
    Layout();
}

// The order matters: the row heights give the content height, SetRange() needs that to tell
// whether the bar shows, and only then is the width left for the rows known. Heights of 30, 50 and
// 20 give tops of 0, 30 and 80 and a content height of 100.
void CBkListWnd::Layout() {
    const Rect& r = GetRect();
    const int barWidth = scrollBar_ ? scrollBar_->BarWidth() : 0;
    contentHeight_ = 0;
    rowTops_.clear();
    for (auto& row : rows_) {
        rowTops_.push_back(contentHeight_);
        contentHeight_ += std::max(0, row->RowHeight());
    }
    if (scrollBar_) {
        scrollBar_->SendPlace({r.right - barWidth, r.top, barWidth, r.Height()});
        scrollBar_->SetRange(r.Height(), contentHeight_);
    }
    view_ = r;
    // With "externline" the bar lies over the rows; without it the rows end where it begins.
    if (!externLine_ && scrollBar_ && scrollBar_->IsBarShown()) view_.right -= barWidth;
    // Rows are placed at 0,0 and not at their place in the list. Scrolling therefore moves no row;
    // it only changes what RowRect() returns.
    for (auto& row : rows_) row->SendPlace({0, 0, view_.Width(), std::max(0, row->RowHeight())});
}

int CBkListWnd::ScrollPosition() const { return scrollBar_ ? scrollBar_->Position() : 0; }

Rect CBkListWnd::RowRect(size_t i) const {
    // With the view's top at 10, a row top of 80 and a scroll position of 50, the row starts at
    // 40. at() throws if Layout() has not filled rowTops_ for this row.
    const int top = view_.top + rowTops_.at(i) - ScrollPosition();
    return {view_.left, top, view_.right, top + std::max(0, rows_.at(i)->RowHeight())};
}

bool CBkListWnd::SetRowOrder(const std::vector<BkElementHandle>& handles) {
    if (handles.size() != rows_.size()) return false;
    std::vector<std::unique_ptr<CBkListItem>> ordered;
    for (BkElementHandle h : handles) {
        // Rows already taken leave null behind, hence the test of row first. A handle given twice
        // is not found the second time and the call fails, so with equal counts success means each
        // row was named exactly once.
        auto it = std::find_if(rows_.begin(), rows_.end(), [h](const auto& row) { return row && row->Handle() == h; });
        if (it == rows_.end()) {
            // Put back what was taken; the order stays as it was.
            for (auto& row : ordered) *std::find(rows_.begin(), rows_.end(), nullptr) = std::move(row);
            return false;
        }
        ordered.push_back(std::move(*it));
    }
    rows_ = std::move(ordered);
    // The tops belong to row indexes, so they are worked out again for the new order. Hover and
    // press are handles and need no change.
    Layout();
    RequestRepaint();
    return true;
}

bool CBkListWnd::PaintIfDirty(Dc& dc, const QRegion* region) {
    // A null region means paint everything.
    if (region && !region->intersects(GetRect().ToQRect())) return false;
    PaintBackground(dc);
    rowsPainted_ = 0;
    for (size_t i = 0; i < rows_.size(); ++i) {
        const Rect full = RowRect(i);
        const Rect shown = Intersect(full, view_);
        if (shown.IsEmpty() || (region && !region->intersects(shown.ToQRect()))) continue;
        dc.SaveDC();
        // The clip is set before the origin moves, because the shown part is in list coordinates.
        // It keeps a half-scrolled row from painting outside the view.
        dc.IntersectClipRect(shown);
        const Point origin = dc.ViewportOrg();
        dc.SetViewportOrg({origin.x + full.left, origin.y + full.top});
        // The row compares the region with its own coordinates, so it is shifted the opposite way
        // to the origin: for a row at 40, the strip from 45 to 60 becomes 5 to 20.
        const QRegion local = region ? region->translated(-full.left, -full.top) : QRegion();
        rows_[i]->PaintIfDirty(dc, region ? &local : nullptr);
        dc.RestoreDC(-1);
        ++rowsPainted_;
    }
    // Painted after the rows, since with "externline" the bar lies on top of them.
    if (scrollBar_ && scrollBar_->IsBarShown()) scrollBar_->PaintIfDirty(dc, region);
    return true;
}

void CBkListWnd::ScrollTo(int pos, unsigned message) {
    if (!scrollBar_) return;
    const int next = std::clamp(pos, 0, scrollBar_->MaxPosition());
    // Compared after clamping, so scrolling further at either end neither calls the callback nor
    // repaints.
    if (next == ScrollPosition()) return;
    if (callback_ && callback_->OnListScrolling(Id(), next)) return;
    // The callback hears of the scroll before the bar moves: during this call ScrollPosition()
    // still gives the old value, and the new one is the argument.
    if (callback_) callback_->OnListScrolled(Id(), message, next);
    scrollBar_->SetPosition(next);
    RequestRepaint();
}

void CBkListWnd::Wheel(int delta) {
    if (!scrollBar_ || delta == 0) return;
    // A set "wheelmove" is the step whatever the size of the delta. Otherwise the step is
    // proportional: 120 gives 65 pixels, 60 gives 32.
    const int step = wheelMove_ ? wheelMove_ : kWheelStep * std::abs(delta) / 120;
    ScrollTo(delta > 0 ? ScrollPosition() - step : ScrollPosition() + step, WM_MOUSEWHEEL);
}

bool CBkListWnd::IsOnBar(Point pt) const {
    return scrollBar_ && scrollBar_->IsBarShown() && scrollBar_->GetRect().Contains(pt.x, pt.y);
}

// Returns true for a press anywhere on the bar, even if nothing scrolls, so that LButtonDown()
// does not pass it to a row lying under the bar.
bool CBkListWnd::BarButtonDown(Point pt) {
    if (!IsOnBar(pt)) return false;
    const Rect thumb = scrollBar_->ThumbRect();
    if (thumb.Contains(pt.x, pt.y)) {
        // Remembers where the thumb was grabbed, so that it does not jump to the mouse on the
        // first move. Pressed 7 pixels below its top, it stays 7 above the mouse.
        thumbGrip_ = pt.y - thumb.top;
        SetBarHover(true);
    } else {
        ScrollTo(ScrollPosition() + (pt.y < thumb.top ? -view_.Height() : view_.Height()), WM_VSCROLL);
    }
    return true;
}

void CBkListWnd::EndThumbDrag(bool overBar) {
    thumbGrip_ = -1;
    SetBarHover(overBar);
}

void CBkListWnd::SetBarHover(bool hover) {
    if (!scrollBar_ || hover == ((scrollBar_->State() & BkStateHover) != 0)) return;
    if (hover)
        scrollBar_->ChangeState(BkStateHover, 0);
    else
        scrollBar_->ChangeState(0, BkStateHover);
    RequestRepaint(scrollBar_->GetRect());
}

bool CBkListWnd::HandleMessage(IBkHost* host, const BkElementMsg& msg, LRESULT& result) {
    switch (msg.message) {
        case WM_MOUSEWHEEL:
            // The delta is the signed high word; the cast to 16 bits keeps its sign, so 0xFF88
            // becomes -120.
            Wheel(static_cast<int16_t>(msg.wp >> 16));
            result = 0;
            return true;
        case WM_MOUSEMOVE: MouseMove(msg.MousePoint(), msg.wp); break;
        case WM_LBUTTONDOWN: LButtonDown(msg.MousePoint(), msg.wp); break;
        case WM_LBUTTONUP: LButtonUp(msg.MousePoint(), msg.wp); break;
        case WM_RBUTTONDOWN: {
            auto [row, hit] = HitRow(msg.MousePoint());
            // A right press is only reported to the host; the row element gets no message for it.
            if (hit) NotifyList(row, hit, BkListItemRButton, BkListChildRButton);
            result = 0;
            return true;
        }
        case WM_MOUSELEAVE:
            // The host keeps sending the moves of a held button after a leave; a leave that
            // comes after the button went up elsewhere ends the drag.
            if (thumbGrip_ < 0 || !(State() & BkStatePushDown)) EndThumbDrag(false);
            MouseLeave();
            break;
        default: break;
    }
    return CBkDialog::HandleMessage(host, msg, result);
}

bool CBkListWnd::ProcessMsgBack(BkNotify& nm) {
    if (nm.code != BkNotifyInvalidateRect) return false;
    InvalidateRowRect(nm.handle, nm.rect);
    return true;
}

void CBkListWnd::InvalidateRowRect(BkElementHandle element, const Rect& rect) {
    const int row = RowOf(element);
    IBkHost* host = RealHost();
    // An element outside the rows, a list without a host or a hidden list has nothing to repaint.
    if (row < 0 || !host || !IsShownDeep()) return;
    const Rect full = RowRect(static_cast<size_t>(row));
    const Rect dirty = Intersect(rect.Offset(full.left, full.top), view_);
    if (dirty.IsEmpty()) return;
    BkNotify nm;
    nm.idFrom = Id();
    nm.code = BkNotifyInvalidateRect;
    // The host is given the list's own handle and a rectangle in list coordinates. For a row at
    // 0,40 the row rectangle 5,10,50,20 becomes 5,50,50,60, cut to the view.
    nm.handle = Handle();
    nm.elementId = Id();
    nm.rect = dirty;
    host->Notify(Id(), nm);
}

int CBkListWnd::RowOf(BkElementHandle element) const {
    // Climbs from the element through its parents until one of them is a row, so nested children
    // are found too. Reaching the list itself ends the search.
    for (CBkWindow* e = Lookup(element); e; e = e->Parent()) {
        for (size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i]->Handle() == e->Handle()) return static_cast<int>(i);
        if (e->Handle() == Handle()) break;
    }
    return -1;
}

std::pair<int, BkElementHandle> CBkListWnd::HitRow(Point pt) const {
    if (!view_.Contains(pt.x, pt.y)) return {-1, 0};
    // With "externline" the view includes the bar's strip, so the bar has to be ruled out
    // separately.
    if (scrollBar_ && scrollBar_->IsBarShown() && scrollBar_->GetRect().Contains(pt.x, pt.y)) return {-1, 0};
    for (size_t i = 0; i < rows_.size(); ++i) {
        const Rect r = RowRect(i);
        if (!r.Contains(pt.x, pt.y)) continue;
        return {static_cast<int>(i), rows_[i]->ElementAtPoint(pt.x - r.left, pt.y - r.top, 0)};
    }
    return {-1, 0};
}

void CBkListWnd::SendToElement(BkElementHandle element, unsigned message, Point pt, WPARAM wp) {
    CBkWindow* e = Lookup(element);
    const int row = RowOf(element);
    if (!e || row < 0) return;
    const Rect r = RowRect(static_cast<size_t>(row));
    // The point is relative to the row's corner, not to the element's own.
    e->SendElementMessage(message, wp, MakePointParam(pt.x - r.left, pt.y - r.top));
}

void CBkListWnd::NotifyList(int row, BkElementHandle element, int rowEvent, int childEvent) {
    CBkWindow* e = Lookup(element);
    IBkHost* host = RealHost();
    if (!e || !host) return;
    BkNotify nm;
    nm.hwndFrom = host;
    nm.idFrom = -1;
    nm.code = BkNotifyList;
    nm.elementId = Id();
    nm.row = row;
    nm.name = ElementName();
    nm.itemId = e->Id();
    nm.itemName = e->ElementName();
    // The same action is reported under one of two codes, depending on whether the element is the
    // row itself or something inside it.
    nm.event = dynamic_cast<CBkListItem*>(e) ? rowEvent : childEvent;
    host->Notify(-1, nm);
}

void CBkListWnd::ChangeElementState(BkElementHandle element, uint32_t add, uint32_t remove) {
    CBkWindow* e = Lookup(element);
    if (!e) return;
    const uint32_t before = e->State();
    e->ChangeState(add, remove);
    // Repaints only if the state really changed and the element looks different for it, so
    // repeated calls cost no painting.
    if (e->State() != before && e->RepaintsOnStateChange()) e->RequestRepaint();
}

// A thumb drag comes first, then a pressed element, and only then hovering. While either of the
// first two lasts, hover does not change.
void CBkListWnd::MouseMove(Point pt, WPARAM keys) {
    if (thumbGrip_ >= 0) {
        if (keys & kLeftButtonHeld) {
            // The mouse less the grip is where the thumb's top should be; the bar turns that into
            // a position.
            ScrollTo(scrollBar_->PositionAtThumbTop(pt.y - thumbGrip_), WM_VSCROLL);
            return;
        }
        // The button went up where this list did not see it.
        EndThumbDrag(false);
    }
    if (pushed_) {
        // While the button is held the pressed element gets the moves.
        SendToElement(pushed_, WM_MOUSEMOVE, pt, keys);
        return;
    }
    SetBarHover(IsOnBar(pt));
    auto [row, hit] = HitRow(pt);
    if (hit != hover_) {
        // The old element is left before the new one is entered, so the host sees leave and enter
        // in that order. A hit of 0 only leaves.
        MouseLeave();
        hover_ = hit;
        if (CBkWindow* e = Lookup(hit)) {
            NotifyList(row, hit, BkListItemEnter, BkListChildEnter);
            ChangeElementState(hit, BkStateHover, 0);
            if (IBkHost* host = RealHost()) {
                // The tip is set on the list's handle, the one ElementAtPoint() gives out, and
                // follows the element under the mouse.
                if (e->TipText().empty()) host->ClearElementTip(Handle());
                else host->SetElementTip(Handle(), e->TipText());
            }
        }
    }
    if (hit) SendToElement(hit, WM_MOUSEMOVE, pt, keys);
}

void CBkListWnd::MouseLeave() {
    if (!hover_) return;
    const BkElementHandle old = hover_;
    // Cleared before the element and the host are told, so that a nested call finds nothing to
    // leave and the leave is reported once.
    hover_ = 0;
    ChangeElementState(old, 0, BkStateHover);
    SendToElement(old, WM_MOUSELEAVE, {});
    NotifyList(RowOf(old), old, BkListItemLeave, BkListChildLeave);
}

void CBkListWnd::LButtonDown(Point pt, WPARAM keys) {
    // The bar goes first because it may cover rows.
    if (BarButtonDown(pt)) return;
    auto [row, hit] = HitRow(pt);
    CBkWindow* e = Lookup(hit);
    // Empty space and disabled elements, including those inside a disabled parent, take no press,
    // so no click can follow.
    if (!e || e->IsDisabledDeep()) return;
    pushed_ = hit;
    ChangeElementState(hit, BkStatePushDown, 0);
    SendToElement(hit, WM_LBUTTONDOWN, pt, keys);
    NotifyList(row, hit, BkListItemLButtonDown, BkListChildLButtonDown);
}

void CBkListWnd::LButtonUp(Point pt, WPARAM keys) {
    if (thumbGrip_ >= 0) EndThumbDrag(IsOnBar(pt));
    if (!pushed_) return;
    const BkElementHandle pressed = pushed_;
    // The press ends before anything is sent, so a move arriving from within these calls is
    // treated as hovering again.
    pushed_ = 0;
    ChangeElementState(pressed, 0, BkStatePushDown);
    SendToElement(pressed, WM_LBUTTONUP, pt, keys);
    // A click needs the release on the very element that was pressed; another child of the same
    // row does not count.
    if (HitRow(pt).second == pressed) {
        NotifyList(RowOf(pressed), pressed, BkListItemClick, BkListChildClick);
        return;
    }
    // Released elsewhere: no click, and the pressed element is left.
    ChangeElementState(pressed, 0, BkStateHover);
    SendToElement(pressed, WM_MOUSELEAVE, pt);
    NotifyList(RowOf(pressed), pressed, BkListItemLeave, BkListChildLeave);
    // The leave was just reported, so hover is forgotten; otherwise the next move would report it
    // a second time.
    if (hover_ == pressed) hover_ = 0;
}

}  // namespace skin
