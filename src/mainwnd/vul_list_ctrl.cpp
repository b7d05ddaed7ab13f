#include "mainwnd/vul_list_ctrl.h"

#include <QMetaObject>

#include "mainwnd/list_accessible.h"
#include "skin/host/bk_accessible_owners.h"
#include "skin/gfx/dc.h"
#include "skin/host/bk_dialog_view.h"
#include "skin/skins/bk_skin_base.h"
#include "skin/skins/bk_skin_registry.h"
#include "skin/style/bk_font_pool.h"

namespace mainwnd {

namespace {

constexpr skin::COLORREF kHighlight = skin::Rgb(0xFF, 0xF6, 0xBE);
constexpr int kSelectedAlpha = 0x3C;
constexpr int kHotAlpha = 0x28;
constexpr skin::COLORREF kLine = skin::Rgb(0xC8, 0xC8, 0xC8);
constexpr int kLineAlpha = 0x64;
// Rows keep 15 pixels clear on either side for the highlight and the separators.
constexpr int kRowMargin = 15;

void GreyLine(skin::Dc& dc, const skin::Rect& row, int y) {
    dc.FillRectAlpha({row.left + kRowMargin, y, row.right - kRowMargin, y + 1}, kLine, kLineAlpha);
}

uint32_t DrawFormat(int align) {
    const uint32_t h = align == kAlignLeft ? skin::DT_LEFT : align == kAlignRight ? skin::DT_RIGHT : skin::DT_CENTER;
    return h | skin::DT_SINGLELINE | skin::DT_VCENTER | skin::DT_NOPREFIX | skin::DT_END_ELLIPSIS;
}

}  // namespace

CVulListCtrl::CVulListCtrl(QWidget* parent, int controlId, int rowHeight)
    : CScrollListViewContainer(parent), rowHeight_(rowHeight) {
    skin::CBkDialogView::SetControlId(this, controlId);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    InstallListAccessibility();
    skin::BkAccessibleOwners<CVulListCtrl>::Add(this);
    CreateView(this);
}

CVulListCtrl::~CVulListCtrl() { skin::BkAccessibleOwners<CVulListCtrl>::Remove(this); }

ListItem* CVulListCtrl::At(int row) {
    return row >= 0 && row < GetItemCount() ? &items_[static_cast<size_t>(row)] : nullptr;
}
const ListItem* CVulListCtrl::Item(int row) const {
    return row >= 0 && row < GetItemCount() ? &items_[static_cast<size_t>(row)] : nullptr;
}

void CVulListCtrl::Clear() {
    items_.clear();
    if (View()) View()->ResetHotAndSelected();
}

int CVulListCtrl::AddHeader(const std::wstring& text, skin::COLORREF color) {
    ListItem item;
    item.flags = kRowHeader;
    item.cells.push_back({kAlignLeft, text, {}, color});
    items_.push_back(std::move(item));
    return GetItemCount() - 1;
}

int CVulListCtrl::AddRow(const std::wstring&, int flags) {
    ListItem item;
    item.flags = flags;
    items_.push_back(std::move(item));
    return GetItemCount() - 1;
}

int CVulListCtrl::AddCell(int row, const std::wstring& text, int align) {
    ListItem* item = At(row);
    if (!item) return -1;
    item->cells.push_back({align, text, {}, 0});
    return static_cast<int>(item->cells.size()) - 1;
}

void CVulListCtrl::SetCellTip(int row, int cell, const std::wstring& text) {
    ListItem* item = At(row);
    if (!item || cell < 0 || cell >= static_cast<int>(item->cells.size())) return;
    ListCell& c = item->cells[static_cast<size_t>(cell)];
    c.tipIsText = !text.empty() && text == c.text;
    c.tip = c.tipIsText ? std::wstring() : text;
}

void CVulListCtrl::SetStatus(int row, const std::wstring& text) {
    ListItem* item = At(row);
    if (!item || item->cells.size() < 5) return;
    ListCell& status = item->cells[4];
    if (status.tipIsText) status.tip = status.text;  // the tip stays what it was
    status.tipIsText = false;
    status.text = text;
    Redraw(row);
}

void CVulListCtrl::SetItemData(int row, PatchFileRecord* record) {
    if (ListItem* item = At(row)) item->data = record;
}

bool CVulListCtrl::IsTicked(int row) const {
    const ListItem* item = Item(row);
    return item && (item->flags & (kRowTick | kRowRadio)) && item->ticked;
}

void CVulListCtrl::SetTicked(int row, bool ticked) {
    ListItem* item = At(row);
    if (!item || !(item->flags & (kRowTick | kRowRadio))) return;
    if (ticked && (item->flags & kRowTick))
        for (ListItem& other : items_)
            if (other.flags & kRowRadio) other.ticked = false;
    if (ticked && (item->flags & kRowRadio))
        for (ListItem& other : items_) other.ticked = false;
    item->ticked = ticked;
}

PatchFileRecord* CVulListCtrl::GetItemData(int row) const {
    const ListItem* item = Item(row);
    return item ? item->data : nullptr;
}

void CVulListCtrl::CheckAll() {
    for (ListItem& item : items_) {
        if (item.flags & kRowRadio) item.ticked = false;
        if (item.flags & kRowTick) item.ticked = true;
    }
    Relayout();
}

void CVulListCtrl::UncheckAll() {
    for (ListItem& item : items_) item.ticked = false;
    if (View()) View()->update();
}

void CVulListCtrl::Relayout() {
    if (!View()) return;
    View()->SetItemCount(GetItemCount(), true);
    PlaceChildren();
}

void CVulListCtrl::Redraw(int row) {
    if (View()) View()->RedrawItems(row, row);
}

void CVulListCtrl::NotifySelection() {
    if (!onSelectionChanged) return;
    // Posted, as the message is: the count is taken once the click is done.
    QMetaObject::invokeMethod(this, [this] { if (onSelectionChanged) onSelectionChanged(); }, Qt::QueuedConnection);
}

skin::Rect CVulListCtrl::GetItemRect(int, int width, int top) { return {0, top, width, top + rowHeight_}; }

skin::Rect CVulListCtrl::CellRect(const ListItem& item, const skin::Rect& rect, int cell) const {
    int left = rect.left;
    for (int c = 0; c < cell; ++c) {
        auto it = widths_.find(c);
        left += it == widths_.end() ? 0 : it->second;
    }
    auto it = widths_.find(cell);
    const int width = it == widths_.end() ? 0 : it->second;
    skin::Rect r{left, rect.top, left + width, rect.bottom};
    if (item.flags & kRowHeader) {
        if (cell == 0) r.left += 23;
        r.top += 2;
        r.bottom -= 2;
        return r;
    }
    if (cell == 0) r.left += (item.flags & (kRowTick | kRowRadio)) ? 35 : 15;
    r.left += 2;
    r.right -= 20;
    return r;
}

int CVulListCtrl::CellAt(int row, int x, int y) const {
    const ListItem* item = Item(row);
    if (!item || !View()) return -1;
    const skin::Rect rect = View()->DocRect(row);
    int left = rect.left;
    for (int c = 0; c < static_cast<int>(item->cells.size()); ++c) {
        auto it = widths_.find(c);
        const int width = it == widths_.end() ? 0 : it->second;
        if (width <= 0) break;  // a column without width ends the run
        if (x >= left && x < left + width && y >= rect.top && y < rect.bottom) return c;
        left += width;
    }
    return -1;
}

void CVulListCtrl::DrawItem(skin::Dc& dc, int index, const skin::Rect& rect, bool selected, bool hot,
                            const skin::Rect&) {
    const ListItem* item = Item(index);
    if (!item) return;
    dc.SelectFont(skin::BkFontPool::Instance().Get(0));
    dc.SetBkMode(skin::TRANSPARENT);
    if (item->flags & kRowHeader) DrawHeader(dc, *item, rect);
    else DrawRow(dc, index, rect, selected, hot);
}

void CVulListCtrl::DrawHeader(skin::Dc& dc, const ListItem& item, const skin::Rect& rect) {
    for (int c = 0; c < static_cast<int>(item.cells.size()); ++c) {
        const ListCell& cell = item.cells[static_cast<size_t>(c)];
        skin::Rect r = CellRect(item, rect, c);
        dc.SetTextColor(cell.color);
        dc.DrawText(cell.text, r, DrawFormat(cell.align));
    }
    GreyLine(dc, rect, rect.bottom - 1);
}

void CVulListCtrl::DrawRow(skin::Dc& dc, int index, const skin::Rect& rect, bool selected, bool hot) {
    const ListItem& item = items_[static_cast<size_t>(index)];
    if (selected || hot) {
        dc.FillRectAlpha({rect.left + kRowMargin, rect.top + 1, rect.left + kRowMargin + rect.right - 29, rect.bottom - 2},
                         kHighlight, selected ? kSelectedAlpha : kHotAlpha);
        GreyLine(dc, rect, rect.top - 1);
        GreyLine(dc, rect, rect.bottom - 1);
    }
    if (item.flags & (kRowTick | kRowRadio)) {
        const bool radio = !(item.flags & kRowTick);
        const int top = rect.top + (rect.Height() - kBoxSize) / 2;
        const int state = radio ? (item.ticked ? 1 : 0) : (item.ticked ? 0 : 1);
        if (skin::CBkSkinBase* box = skin::BkSkinRegistry::Instance().Get(radio ? "ombra_radiokbox" : "ombra_checkbox"))
            box->Draw(dc, {rect.left + kBoxLeft, top, rect.left + kBoxLeft + kBoxSize, top + kBoxSize}, state);
    }
    for (int c = 0; c < static_cast<int>(item.cells.size()); ++c) {
        const ListCell& cell = item.cells[static_cast<size_t>(c)];
        skin::Rect r = CellRect(item, rect, c);
        if (r.IsEmpty()) continue;
        dc.SetTextColor(cell.color);
        dc.DrawText(cell.text, r, DrawFormat(cell.align));
    }
    if (selected || hot) return;
    // The row below draws its own frame when it is highlighted.
    const ListItem* next = Item(index + 1);
    const CListViewMgr* view = View();
    const bool nextFramed = next && !(next->flags & kRowHeader) && view &&
                            (view->Hot() == index + 1 || view->Selected() == index + 1);
    if (!nextFramed) GreyLine(dc, rect, rect.bottom - 1);
}

int CVulListCtrl::OnItemMouse(int index, int x, int y, int message, const skin::Rect& rect) {
    CListViewMgr* view = View();
    if (!view) return 0;
    switch (message) {
        case kListMouseMove: {
            const int old = view->Hot();
            if (old == index) return 1;
            view->SetHot(index);
            if (old >= 0) view->RedrawItems(old - 3, old + 2);
            if (index >= 0) view->RedrawItems(index - 3, index + 2);
            return 1;
        }
        case kListMouseLeave:
            view->SetHot(-1);
            view->update();
            return 1;
        case kListButtonDown:
            setFocus();
            return 1;
        case kListButtonUp: {
            ListItem* item = At(index);
            if (!item || (item->flags & kRowHeader)) return 0;
            SetCurrentRow(index);
            if (item->flags & kRowTick) {
                const int boxTop = rect.top + (rect.Height() - kBoxSize) / 2;
                if (x >= rect.left + kBoxLeft && x < rect.left + kBoxLeft + kBoxSize && y >= boxTop &&
                    y < boxTop + kBoxSize)
                    ToggleTick(index);
            } else if (item->flags & kRowRadio) {
                ToggleTick(index);
            }
            return 1;
        }
        default:
            return 0;
    }
}

std::optional<std::wstring> CVulListCtrl::GetItemTip(int index, int x, int y) {
    const int cell = CellAt(index, x, y);
    if (cell < 0) return std::nullopt;
    const std::wstring& tip = items_[static_cast<size_t>(index)].cells[static_cast<size_t>(cell)].Tip();
    if (tip.empty()) return std::nullopt;
    return tip;
}

}  // namespace mainwnd
