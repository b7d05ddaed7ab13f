/*
 * Draws the patch list and answers its mouse, and holds the rows behind it. Callers fill the list
 * through SetRows or the Add calls and then call Relayout, which gives the view the new row count.
 * Drawing, tooltips and Item read cells through Cells, which copies kept ones or has the maker
 * build them from the record. Changes to cells go through KeptCells, which makes the row hold its
 * own from then on. Hot and selected rows live in the view, while ticks live in the rows.
 */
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

// One pixel high: with y = rect.bottom - 1 it fills the last pixel line inside the row, as a
// rectangle's bottom edge is not part of it.
void GreyLine(skin::Dc& dc, const skin::Rect& row, int y) {
    dc.FillRectAlpha({row.left + kRowMargin, y, row.right - kRowMargin, y + 1}, kLine, kLineAlpha);
}

// Any value other than left or right is centred. DT_NOPREFIX keeps an ampersand in a title from
// being drawn as an underline.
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

CVulListCtrl::~CVulListCtrl() {
    // The thread must be joined here: destroying a std::thread that is still joinable ends the
    // program.
    if (copier_.joinable()) copier_.join();
    skin::BkAccessibleOwners<CVulListCtrl>::Remove(this);
}

// The text must be set before the tip, as the two are compared here. While tipIsText holds, a
// later change of text changes the tip too, unless the caller first copies the old text, as
// SetStatus does.
void ListCell::SetTip(const std::wstring& tipText) {
    tipIsText = !tipText.empty() && tipText == text;
    tip = tipIsText ? std::wstring() : tipText;
}

ListRow* CVulListCtrl::At(int row) {
    return row >= 0 && row < GetItemCount() ? &rows_[static_cast<size_t>(row)] : nullptr;
}

// Returns a copy, so changing it does not change the row. The result is empty for an index out of
// range, and for a row that neither keeps cells nor has both a record and a maker.
std::vector<ListCell> CVulListCtrl::Cells(int row) const {
    std::vector<ListCell> cells;
    if (row < 0 || row >= GetItemCount()) return cells;
    const ListRow& r = rows_[static_cast<size_t>(row)];
    if (r.kept) {
        auto it = kept_.find(row);
        if (it != kept_.end()) cells = it->second;
    } else if (maker_ && r.data) {
        maker_(r, cells);
    }
    return cells;
}

// The pointer leads into kept_ and ends with Clear or SetRows; adding other rows does not move the
// cells. Null means the index is out of range.
std::vector<ListCell>* CVulListCtrl::KeptCells(int row) {
    ListRow* r = At(row);
    if (!r) return nullptr;
    if (!r->kept) {
        // The cells are made before the flag is set: with the flag already on, Cells would look in
        // kept_, find nothing and lose what the maker gives.
        kept_[row] = Cells(row);
        r->kept = true;
    }
    return &kept_[row];
}

const ListItem* CVulListCtrl::Item(int row) const {
    if (row < 0 || row >= GetItemCount()) return nullptr;
    const ListRow& r = rows_[static_cast<size_t>(row)];
    ListItem& item = asked_[nextAsked_++ % asked_.size()];
    item.flags = r.flags;
    item.data = r.data;
    item.ticked = r.ticked;
    item.cells = Cells(row);
    return &item;
}

// Kept cells are filed under row indexes, so they must go together with the rows, or new rows
// would show old texts. The view's hot and selected rows are indexes too and are reset for the
// same reason.
void CVulListCtrl::Clear() {
    rows_.clear();
    kept_.clear();
    maker_ = nullptr;
    if (View()) View()->ResetHotAndSelected();
}

// Clear comes first because it also sets the maker to null.
void CVulListCtrl::SetRows(std::vector<ListRow> rows, CellMaker maker) {
    Clear();
    rows_ = std::move(rows);
    maker_ = maker;
}

void CVulListCtrl::SetCells(int row, std::vector<ListCell> cells) {
    if (std::vector<ListCell>* kept = KeptCells(row)) *kept = std::move(cells);
}

// The row is marked as kept from the start, so the maker is never asked for a header, which has no
// record.
int CVulListCtrl::AddHeader(const std::wstring& text, skin::COLORREF color) {
    rows_.push_back({nullptr, static_cast<uint8_t>(kRowHeader), false, true, 0});
    kept_[GetItemCount() - 1] = {{kAlignLeft, text, {}, color}};
    return GetItemCount() - 1;
}

int CVulListCtrl::AddRow(const std::wstring&, int flags) {
    rows_.push_back({nullptr, static_cast<uint8_t>(flags), false, true, 0});
    kept_[GetItemCount() - 1] = {};
    return GetItemCount() - 1;
}

int CVulListCtrl::AddCell(int row, const std::wstring& text, int align) {
    std::vector<ListCell>* cells = KeptCells(row);
    if (!cells) return -1;
    cells->push_back({align, text, {}, 0});
    return static_cast<int>(cells->size()) - 1;
}

void CVulListCtrl::SetCellTip(int row, int cell, const std::wstring& text) {
    // The check reads through Cells, so a wrong cell index does not turn the row into one that
    // keeps its cells. It also covers a bad row, whose cells are empty.
    if (cell < 0 || cell >= static_cast<int>(Cells(row).size())) return;
    (*KeptCells(row))[static_cast<size_t>(cell)].SetTip(text);
}

// The status is the fifth cell, index 4; a row with fewer, such as a header made by AddHeader, is
// left alone.
void CVulListCtrl::SetStatus(int row, const std::wstring& text) {
    if (Cells(row).size() < 5) return;
    ListCell& status = (*KeptCells(row))[4];
    if (status.tipIsText) status.tip = status.text;  // the tip stays what it was
    status.tipIsText = false;
    status.text = text;
    Redraw(row);
}

void CVulListCtrl::SetItemData(int row, PatchFileRecord* record) {
    if (ListRow* r = At(row)) r->data = record;
}

bool CVulListCtrl::IsTicked(int row) const {
    if (row < 0 || row >= GetItemCount()) return false;
    const ListRow& r = rows_[static_cast<size_t>(row)];
    return (r.flags & (kRowTick | kRowRadio)) && r.ticked;
}

// Ticking a tick row clears the radio rows, and ticking a radio row clears all others, so the two
// kinds are not ticked together. Unticking touches this row alone. Nothing is redrawn or reported
// here.
void CVulListCtrl::SetTicked(int row, bool ticked) {
    ListRow* r = At(row);
    if (!r || !(r->flags & (kRowTick | kRowRadio))) return;
    if (ticked && (r->flags & kRowTick))
        for (ListRow& other : rows_)
            if (other.flags & kRowRadio) other.ticked = false;
    if (ticked && (r->flags & kRowRadio))
        for (ListRow& other : rows_) other.ticked = false;
    r->ticked = ticked;
}

PatchFileRecord* CVulListCtrl::GetItemData(int row) const {
    return row >= 0 && row < GetItemCount() ? rows_[static_cast<size_t>(row)].data : nullptr;
}

void CVulListCtrl::CheckAll() {
    for (ListRow& r : rows_) {
        if (r.flags & kRowRadio) r.ticked = false;
        // kRowPatch is 10, that is 8 + 2, so patch rows pass this test for kRowTick.
        if (r.flags & kRowTick) r.ticked = true;
    }
    Relayout();
}

void CVulListCtrl::UncheckAll() {
    for (ListRow& r : rows_) r.ticked = false;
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
    // The handler is tested again on delivery, since it may have been cleared in between. With
    // this object as context, Qt drops the call if the list is destroyed first.
    if (!onSelectionChanged) return;
    // Posted, as the message is: the count is taken once the click is done.
    QMetaObject::invokeMethod(this, [this] { if (onSelectionChanged) onSelectionChanged(); }, Qt::QueuedConnection);
}

skin::Rect CVulListCtrl::GetItemRect(int, int width, int top) { return {0, top, width, top + rowHeight_}; }

// For column 0, 200 pixels wide in a row starting at 0, a tick row's text runs from 35 + 2 = 37 to
// 180, a plain row's from 17 to 180 and a header's from 23 to 200. A column with no width set
// counts as 0.
skin::Rect CVulListCtrl::CellRect(int flags, const skin::Rect& rect, int cell) const {
    int left = rect.left;
    for (int c = 0; c < cell; ++c) {
        auto it = widths_.find(c);
        left += it == widths_.end() ? 0 : it->second;
    }
    auto it = widths_.find(cell);
    const int width = it == widths_.end() ? 0 : it->second;
    skin::Rect r{left, rect.top, left + width, rect.bottom};
    if (flags & kRowHeader) {
        if (cell == 0) r.left += 23;
        r.top += 2;
        r.bottom -= 2;
        return r;
    }
    if (cell == 0) r.left += (flags & (kRowTick | kRowRadio)) ? 35 : 15;
    r.left += 2;
    r.right -= 20;
    return r;
}

// Tests the whole column, without the insets CellRect takes off for text, so a tip also shows over
// the gaps between texts.
int CVulListCtrl::CellAt(int row, int cells, int x, int y) const {
    if (row < 0 || row >= GetItemCount() || !View()) return -1;
    const skin::Rect rect = View()->DocRect(row);
    int left = rect.left;
    for (int c = 0; c < cells; ++c) {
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
    if (index < 0 || index >= GetItemCount()) return;
    dc.SelectFont(skin::BkFontPool::Instance().Get(0));
    dc.SetBkMode(skin::TRANSPARENT);
    if (Flags(index) & kRowHeader) DrawHeader(dc, index, rect);
    else DrawRow(dc, index, rect, selected, hot);
}

void CVulListCtrl::DrawHeader(skin::Dc& dc, int index, const skin::Rect& rect) {
    const std::vector<ListCell> cells = Cells(index);
    for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
        const ListCell& cell = cells[static_cast<size_t>(c)];
        skin::Rect r = CellRect(kRowHeader, rect, c);
        dc.SetTextColor(cell.color);
        dc.DrawText(cell.text, r, DrawFormat(cell.align));
    }
    GreyLine(dc, rect, rect.bottom - 1);
}

void CVulListCtrl::DrawRow(skin::Dc& dc, int index, const skin::Rect& rect, bool selected, bool hot) {
    const ListRow& item = rows_[static_cast<size_t>(index)];
    if (selected || hot) {
        dc.FillRectAlpha({rect.left + kRowMargin, rect.top + 1, rect.left + kRowMargin + rect.right - 29, rect.bottom - 2},
                         kHighlight, selected ? kSelectedAlpha : kHotAlpha);
        // This line falls in the last pixel line of the row above, which is why that row leaves
        // out its own.
        GreyLine(dc, rect, rect.top - 1);
        GreyLine(dc, rect, rect.bottom - 1);
    }
    if (item.flags & (kRowTick | kRowRadio)) {
        const bool radio = !(item.flags & kRowTick);
        const int top = rect.top + (rect.Height() - kBoxSize) / 2;
        // The two skins number their states in opposite ways: ticked is 1 for the radio image and
        // 0 for the check box.
        const int state = radio ? (item.ticked ? 1 : 0) : (item.ticked ? 0 : 1);
        if (skin::CBkSkinBase* box = skin::BkSkinRegistry::Instance().Get(radio ? "ombra_radiokbox" : "ombra_checkbox"))
            box->Draw(dc, {rect.left + kBoxLeft, top, rect.left + kBoxLeft + kBoxSize, top + kBoxSize}, state);
    }
    const std::vector<ListCell> cells = Cells(index);
    for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
        const ListCell& cell = cells[static_cast<size_t>(c)];
        skin::Rect r = CellRect(item.flags, rect, c);
        // After the insets, a column past the first needs more than 2 + 20 = 22 pixels to show
        // text.
        if (r.IsEmpty()) continue;
        dc.SetTextColor(cell.color);
        dc.DrawText(cell.text, r, DrawFormat(cell.align));
    }
    if (selected || hot) return;
    // The row below draws its own frame when it is highlighted.
    const bool next = index + 1 < GetItemCount();
    const CListViewMgr* view = View();
    // Both rows would blend the same pixel line, and two passes of a translucent grey come out
    // darker. A header draws no frame, so above one the line stays.
    const bool nextFramed = next && !(Flags(index + 1) & kRowHeader) && view &&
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
            // Neighbours are redrawn as well, because a row's highlight decides whether the row
            // above draws its separator.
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
            const ListRow* item = At(index);
            // Headers cannot be selected or ticked.
            if (!item || (item->flags & kRowHeader)) return 0;
            SetCurrentRow(index);
            if (item->flags & kRowTick) {
                const int boxTop = rect.top + (rect.Height() - kBoxSize) / 2;
                // The same box as DrawRow paints: in a row 32 high it starts (32 - 15) / 2 = 8
                // pixels down and covers x 16 to 30 and y 8 to 22. A click elsewhere only selects
                // the row.
                if (x >= rect.left + kBoxLeft && x < rect.left + kBoxLeft + kBoxSize && y >= boxTop &&
                    y < boxTop + kBoxSize)
                    ToggleTick(index);
            } else if (item->flags & kRowRadio) {
                // A radio row toggles from a click anywhere in it.
                ToggleTick(index);
            }
            return 1;
        }
        default:
            return 0;
    }
}

std::optional<std::wstring> CVulListCtrl::GetItemTip(int index, int x, int y) {
    const std::vector<ListCell> cells = Cells(index);
    const int cell = CellAt(index, static_cast<int>(cells.size()), x, y);
    if (cell < 0) return std::nullopt;
    const std::wstring& tip = cells[static_cast<size_t>(cell)].Tip();
    if (tip.empty()) return std::nullopt;
    return tip;
}

}  // namespace mainwnd
