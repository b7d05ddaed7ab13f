/*
 * Keeps a list view and its scroll bar in step. Bar actions become scroll calls on the view, and
 * the view's clamped offset comes back through onScrolled as the bar's position. CreateView must
 * run before bar events or a layout can do anything, and PlaceChildren has to follow a change in
 * the total height.
 */
#include "mainwnd/scroll_list_view_container.h"

#include "mainwnd/scroll_math.h"

namespace mainwnd {

CScrollListViewContainer::CScrollListViewContainer(QWidget* parent) : QWidget(parent) {}

void CScrollListViewContainer::CreateView(IListParent* parent) {
    view_ = new CListViewMgr(parent, this);
    bar_ = new CSkinScrollbar(this);
    bar_->hide();
    bar_->onScroll = [this](int code, int pos) { OnScroll(code, pos); };
    view_->onScrolled = [this](int offset) { bar_->SetPos(offset); };
    view_->setGeometry(rect());
}

void CScrollListViewContainer::PlaceChildren() {
    // A resize can arrive before CreateView has made the children.
    if (!view_) return;
    const int total = view_->TotalHeight();
    const bool needBar = total > height();
    const int viewWidth = needBar ? width() - CSkinScrollbar::kWidth : width();
    bar_->SetRange(total, height());
    if (needBar) {
        bar_->setGeometry(viewWidth, 0, CSkinScrollbar::kWidth, height());
        bar_->show();
    } else {
        bar_->hide();
    }
    // The geometry is set first because SetItemCount measures the rows with the view's new width.
    // An unchanged geometry skips the measuring.
    if (view_->geometry() != QRect(0, 0, viewWidth, height())) {
        view_->setGeometry(0, 0, viewWidth, height());
        // Rows are as wide as the view. Done here rather than in the view's resize event,
        // which a hidden window gets only when it is shown.
        view_->SetItemCount(view_->ItemCount(), true);
    }
}

void CScrollListViewContainer::OnScroll(int code, int pos) {
    switch (code) {
        case kScrollLineUp: view_->ScrollBy(-kLineStep); break;
        case kScrollLineDown: view_->ScrollBy(kLineStep); break;
        case kScrollPageUp: view_->ScrollBy(-kPageStep); break;
        case kScrollPageDown: view_->ScrollBy(kPageStep); break;
        case kScrollThumbTrack: view_->ScrollTo(pos); break;
        default: break;
    }
}

void CScrollListViewContainer::resizeEvent(QResizeEvent* e) {
    PlaceChildren();
    base::resizeEvent(e);
}

}  // namespace mainwnd
