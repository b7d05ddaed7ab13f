#pragma once
// CVulListCtrl: the patch list of the main window — owner-drawn rows with columns, group
// header rows, tick boxes, hover highlight and cell tooltips, over a skinned scroll bar.
// It is a real child window placed by a "realwnd" element of the window's layout. Every
// operation takes a row index; an index out of range does nothing.
#include <functional>
#include <map>
#include <memory>
#include <string>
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
};

struct ListItem {
    int flags = 0;
    std::vector<ListCell> cells;
    PatchFileRecord* data = nullptr;
    bool ticked = false;
};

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

    bool IsTicked(int row) const;
    void SetTicked(int row, bool ticked);
    PatchFileRecord* GetItemData(int row) const;
    int GetItemCount() const { return static_cast<int>(items_.size()); }
    const ListItem* Item(int row) const;
    void CheckAll();
    void UncheckAll();
    void Relayout();

    // Told (later, on this thread) after every tick change by the mouse or the keyboard.
    std::function<void()> onSelectionChanged;

    // --- keyboard and context menu (list_keys.cpp)
    // The rows a copy takes: every ticked row when the current row is ticked or there is
    // none, else the current row alone. Rows without a patch are never taken.
    std::vector<int> RowsToCopy() const;
    // "KB\ttitle" of each row, one a line.
    std::wstring KbAndTitleText(const std::vector<int>& rows) const;
    // The download addresses of the rows, one a line.
    std::wstring UrlText(const std::vector<int>& rows) const;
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
    ListItem* At(int row);
    // The cell under document point (x, y) of a row, or -1.
    int CellAt(int row, int x, int y) const;
    // Cell rectangles of a row drawn at `rect`.
    skin::Rect CellRect(const ListItem& item, const skin::Rect& rect, int cell) const;
    void DrawRow(skin::Dc& dc, int index, const skin::Rect& rect, bool selected, bool hot);
    void DrawHeader(skin::Dc& dc, const ListItem& item, const skin::Rect& rect);
    void Redraw(int row);
    void NotifySelection();

    std::vector<ListItem> items_;
    std::map<int, int> widths_;
    int rowHeight_;
};

}  // namespace mainwnd
