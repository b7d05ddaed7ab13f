#pragma once
// CScrollListViewContainer: the child window that holds a list's scrolling view and its
// skinned scroll bar side by side. The bar is shown only while the rows are higher than
// the window; the view then gives up the bar's 15 pixels.
#include <QWidget>

#include "mainwnd/list_view_mgr.h"
#include "mainwnd/skin_scrollbar.h"

namespace mainwnd {

class CScrollListViewContainer : public QWidget {
public:
    using base = QWidget;

    explicit CScrollListViewContainer(QWidget* parent);

    CListViewMgr* View() const { return view_; }
    CSkinScrollbar* ScrollBar() const { return bar_; }

protected:
    // Makes the view; the derived class calls it once it can answer as the view's parent.
    void CreateView(IListParent* parent);
    // Places the view and the bar for the current total height.
    void PlaceChildren();
    void resizeEvent(QResizeEvent* e) override;

private:
    void OnScroll(int code, int pos);

    CListViewMgr* view_ = nullptr;
    CSkinScrollbar* bar_ = nullptr;
};

}  // namespace mainwnd
