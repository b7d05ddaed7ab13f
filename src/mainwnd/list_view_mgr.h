#pragma once
// CListViewMgr: the scrolling view of the patch list. It keeps one rectangle per item in
// document coordinates, the hot and the selected item, and the scroll offset; it paints
// only the items that meet the damaged area, through its IListParent, into a back buffer.
// The scroll bar belongs to the container: the view reports offset changes to it.
#include <functional>
#include <vector>

#include <QImage>
#include <QWidget>

#include "mainwnd/list_parent.h"
#include "mainwnd/scroll_math.h"

namespace mainwnd {

class CListViewMgr : public QWidget {
public:
    using base = QWidget;

    CListViewMgr(IListParent* parent, QWidget* owner);

    // Takes the item count and recomputes every rectangle and the scroll range.
    void SetItemCount(int count, bool redraw);
    int ItemCount() const { return static_cast<int>(rects_.size()); }
    // The item at a point of the view's window, or -1.
    int HitTest(QPoint pt) const;
    // Item rectangle in document coordinates.
    skin::Rect DocRect(int index) const {
        return index >= 0 && index < ItemCount() ? rects_[static_cast<size_t>(index)] : skin::Rect{};
    }
    // Item rectangle in window coordinates.
    skin::Rect WindowRect(int index) const;
    void RedrawItems(int first, int last);

    int Offset() const { return offset_; }
    int TotalHeight() const { return total_; }
    // Scrolls to `offset` (clamped) and repaints.
    void ScrollTo(int offset);
    void ScrollBy(int pixels) { ScrollTo(offset_ + pixels); }

    int Hot() const { return hot_; }
    int Selected() const { return selected_; }
    void SetSelected(int index) { selected_ = index; }
    void ResetHotAndSelected() { hot_ = selected_ = -1; }
    void SetHot(int index) { hot_ = index; }

    // Told whenever the offset changes (the container moves its bar).
    std::function<void(int offset)> onScrolled;

    // Renders the items that meet `clip` (window coordinates) into `buffer`; the paint
    // event and the benchmarks use it.
    void DrawItems(QImage& buffer, const skin::Rect& clip);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    // First item whose rectangle ends below document y (rectangles are in order).
    int FirstItemBelow(int y) const;
    void Mouse(QMouseEvent* e, int message);

    IListParent* parent_;
    std::vector<skin::Rect> rects_;
    int total_ = 0;
    int offset_ = 0;
    int hot_ = -1;
    int selected_ = -1;
    WheelAccumulator wheel_;
    QImage buffer_;
};

}  // namespace mainwnd
