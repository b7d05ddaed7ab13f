#pragma once
// CVulListCtrl: the patch list of the main window — owner-drawn rows with columns, group
// header rows, tick boxes, hover highlight and cell tooltips, over a skinned scroll bar.
// It is a real child window placed by a "realwnd" element of the window's layout. Every
// operation takes a row index; an index out of range does nothing.
//
// A list of a whole catalogue has a million rows: a row keeps its flags, its tick and its
// record, and the cells of a record's row are made from the record when they are needed
// (drawn, asked for, changed). Only rows whose cells were given or changed keep them.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <thread>
#include <vector>

#include "mainwnd/list_parent.h"
#include "mainwnd/scroll_list_view_container.h"
#include "skin/gfx/gdi_types.h"

class QMenu;
struct PatchFileRecord;

namespace mainwnd {

// Row flags.
inline constexpr int kRowHeader = 1;
inline constexpr int kRowTick = 2;
inline constexpr int kRowRadio = 4;
// Patch rows: a tick box (the 8 has no effect and is kept for the row's look-alikes).
inline constexpr int kRowPatch = 10;

// Cell alignment.
inline constexpr int kAlignCenter = 0;
inline constexpr int kAlignRight = 1;
inline constexpr int kAlignLeft = 2;

struct ListCell {
    int align = kAlignLeft;
    std::wstring text;
    std::wstring tip;
    skin::COLORREF color = 0;
    // Most tips repeat the cell's text: kept once, which halves a long list's memory.
    bool tipIsText = false;
    const std::wstring& Tip() const { return tipIsText ? text : tip; }
    void SetTip(const std::wstring& tipText);
};

// A row as it is asked for: its flags, its cells, its record and its tick.
struct ListItem {
    int flags = 0;
    std::vector<ListCell> cells;
    PatchFileRecord* data = nullptr;
    bool ticked = false;
};

// A row as the list keeps it.
struct ListRow {
    PatchFileRecord* data = nullptr;
    uint8_t flags = 0;
    bool ticked = false;
    // Its cells are kept by the list (given, or changed since they were made).
    bool kept = false;
    // What the cell maker needs of the row besides its record (set by whoever adds the row).
    uint8_t note = 0;
};

// Makes the cells of a row that does not keep them.
using CellMaker = void (*)(const ListRow& row, std::vector<ListCell>& cells);

class CVulListCtrl : public IListParent, public CScrollListViewContainer {
public:
    static constexpr int kRowHeight = 32;
    // The tick box: 15 pixels square, 16 pixels into the row.
    static constexpr int kBoxLeft = 16;
    static constexpr int kBoxSize = 15;

    CVulListCtrl(QWidget* parent, int controlId, int rowHeight = kRowHeight);
    ~CVulListCtrl() override;

    void Clear();
    int AddHeader(const std::wstring& text, skin::COLORREF color);
    int AddRow(const std::wstring& text, int flags);
    int AddCell(int row, const std::wstring& text, int align);
    void SetCellTip(int row, int cell, const std::wstring& text);
    void SetStatus(int row, const std::wstring& text);
    void SetColumnWidth(int column, int pixels) { widths_[column] = pixels; }
    void ResetColumns() { widths_.clear(); }
    void SetRowHeight(int pixels) { rowHeight_ = pixels; }
    void SetItemData(int row, PatchFileRecord* record);
    // Replaces every row with `rows`, whose cells `maker` makes where a row does not keep
    // them; as Clear, the rows are not laid out yet.
    void SetRows(std::vector<ListRow> rows, CellMaker maker);
    // Gives a row its cells (a header placed by SetRows).
    void SetCells(int row, std::vector<ListCell> cells);

    bool IsTicked(int row) const;
    void SetTicked(int row, bool ticked);
    PatchFileRecord* GetItemData(int row) const;
    int GetItemCount() const { return static_cast<int>(rows_.size()); }
    // The row as it stands now. The address holds until 64 more rows have been asked for:
    // no row's texts are kept for it.
    const ListItem* Item(int row) const;
    int Flags(int row) const { return row >= 0 && row < GetItemCount() ? rows_[static_cast<size_t>(row)].flags : 0; }
    void CheckAll();
    void UncheckAll();
    void Relayout();

    // Told (later, on this thread) after every tick change by the mouse or the keyboard.
    std::function<void()> onSelectionChanged;

    // --- keyboard and context menu (list_keys.cpp)
    // The rows a copy takes: every ticked row when the current row is ticked or there is
    // none, else the current row alone. Rows without a patch are never taken.
    std::vector<int> RowsToCopy() const;
    using CopiedRecords = std::vector<const PatchFileRecord*>;
    // "KB\ttitle" of each patch, one a line.
    static std::wstring KbAndTitleText(const CopiedRecords& records);
    // The download addresses of the patches, one a line.
    static std::wstring UrlText(const CopiedRecords& records);
    // Puts the text `make` gives for the rows' patches on the clipboard: at once for a few
    // rows; for many it is made on a second thread, so that a copy of a million rows does
    // not hold the window up (the fields copied never change while the list shows them).
    void CopyRows(const std::vector<int>& rows, std::wstring (*make)(const CopiedRecords&));
    // Makes the row under a point of the view current and builds the menu a right click
    // there opens.
    std::unique_ptr<QMenu> MakeContextMenu(QPoint viewPoint);
    // Makes a row current and scrolls it into view.
    void SetCurrentRow(int row);
    // Ticks or unticks a row as a click on its box does, and reports the change.
    void ToggleTick(int row);

    // --- IListParent
    void DrawItem(skin::Dc& dc, int index, const skin::Rect& rect, bool selected, bool hot,
                  const skin::Rect& clip) override;
    skin::Rect GetItemRect(int index, int width, int top) override;
    int OnItemMouse(int index, int x, int y, int message, const skin::Rect& rect) override;
    std::optional<std::wstring> GetItemTip(int index, int x, int y) override;
    int GetTotalHeight() override { return GetItemCount() * rowHeight_; }
    void SetViewManager(CListViewMgr*) override {}

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    // The nearest row that can be current (not a header) from `row` on in direction `step`,
    // or -1.
    int CurrentRowFrom(int row, int step) const;
    void MoveCurrent(int key);
    ListRow* At(int row);
    // The cells of a row: those it keeps, or those made for it now.
    std::vector<ListCell> Cells(int row) const;
    // The cells of a row to change: from now on the row keeps them.
    std::vector<ListCell>* KeptCells(int row);
    // The cell under document point (x, y) of a row with `cells` cells, or -1.
    int CellAt(int row, int cells, int x, int y) const;
    // Cell rectangles of a row drawn at `rect`.
    skin::Rect CellRect(int flags, const skin::Rect& rect, int cell) const;
    void DrawRow(skin::Dc& dc, int index, const skin::Rect& rect, bool selected, bool hot);
    void DrawHeader(skin::Dc& dc, int index, const skin::Rect& rect);
    void Redraw(int row);
    void NotifySelection();

    std::vector<ListRow> rows_;
    std::unordered_map<int, std::vector<ListCell>> kept_;
    CellMaker maker_ = nullptr;
    // What Item answered last, in turn.
    mutable std::array<ListItem, 64> asked_;
    mutable size_t nextAsked_ = 0;
    std::map<int, int> widths_;
    int rowHeight_;
    std::thread copier_;
};

}  // namespace mainwnd
