/*
 * Lays out, paints, hit-tests and scrolls a column of items that the parent measures and draws.
 * SetItemCount caches the parent's rectangles; painting and mouse handling then find items there
 * by binary search, adding offset_ to turn a window y into a document y. SetItemCount must run
 * again when the width or the item heights change. Mouse input does not alter the hot or selected
 * item here: it goes to the parent, which can call the setters.
 */
#include "mainwnd/list_view_mgr.h"

#include <algorithm>

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include "mainwnd/plain_tip.h"
#include "mainwnd/scroll_math.h"
#include "skin/gfx/dc.h"

namespace mainwnd {

namespace {
constexpr skin::COLORREF kBackground = skin::Rgb(0xF1, 0xF1, 0xF1);
}

CListViewMgr::CListViewMgr(IListParent* parent, QWidget* owner) : QWidget(owner), parent_(parent) {
    setWindowTitle(QStringLiteral("ListViewMgr"));
    // Without tracking, moves would arrive only while a button is down. The opaque attribute stops
    // Qt from erasing the background, so a paint must cover its whole damaged area, which the fill
    // in DrawItems does.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    parent_->SetViewManager(this);
}

void CListViewMgr::SetItemCount(int count, bool redraw) {
    rects_.resize(static_cast<size_t>(std::max(count, 0)));
    int top = 0;
    for (int i = 0; i < count; ++i) {
        // Each item starts at the bottom of the one before: heights of 20 and 30 give tops 0 and
        // 20. FirstItemBelow relies on the bottoms being in ascending order.
        rects_[static_cast<size_t>(i)] = parent_->GetItemRect(i, width(), top);
        top = rects_[static_cast<size_t>(i)].bottom;
    }
    total_ = parent_->GetTotalHeight();
    if (hot_ >= count) hot_ = -1;
    if (selected_ >= count) selected_ = -1;
    // A shorter list can leave the old offset past its end. The callback runs even when the offset
    // stays the same.
    offset_ = ClampScrollOffset(offset_, total_, height());
    if (onScrolled) onScrolled(offset_);
    if (redraw) update();
}

// A bottom edge belongs to the next item: with bottoms 20 and 50, y 19 gives 0, y 20 gives 1, and
// y 50 gives 2, which equals ItemCount and means none.
int CListViewMgr::FirstItemBelow(int y) const {
    auto it = std::upper_bound(rects_.begin(), rects_.end(), y,
                               [](int v, const skin::Rect& r) { return v < r.bottom; });
    return static_cast<int>(it - rects_.begin());
}

int CListViewMgr::HitTest(QPoint pt) const {
    const int y = pt.y() + offset_;
    const int i = FirstItemBelow(y);
    if (i >= ItemCount()) return -1;
    const skin::Rect& r = rects_[static_cast<size_t>(i)];
    return r.Contains(pt.x(), y) ? i : -1;
}

skin::Rect CListViewMgr::WindowRect(int index) const {
    if (index < 0 || index >= ItemCount()) return {};
    skin::Rect r = rects_[static_cast<size_t>(index)];
    r.top -= offset_;
    r.bottom -= offset_;
    return r;
}

void CListViewMgr::RedrawItems(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, ItemCount() - 1);
    for (int i = first; i <= last; ++i) {
        const skin::Rect r = WindowRect(i);
        if (r.bottom > 0 && r.top < height()) update(QRect(r.left, r.top, r.Width(), r.Height()));
    }
}

void CListViewMgr::ScrollTo(int offset) {
    offset = ClampScrollOffset(offset, total_, height());
    // offset_ is set before the callback runs, so a nested call with the same offset ends here.
    if (offset == offset_) return;
    offset_ = offset;
    if (onScrolled) onScrolled(offset_);
    update();
}

void CListViewMgr::DrawItems(QImage& buffer, const skin::Rect& clip) {
    skin::Dc dc(buffer);
    dc.FillSolidRect(clip, kBackground);
    for (int i = FirstItemBelow(clip.top + offset_); i < ItemCount(); ++i) {
        const skin::Rect r = WindowRect(i);
        if (r.top >= clip.bottom) break;
        parent_->DrawItem(dc, i, r, i == selected_, i == hot_, clip);
    }
}

void CListViewMgr::paintEvent(QPaintEvent* e) {
    // The buffer has the screen's pixels: on a dense screen text and pictures stay sharp.
    const qreal dpr = devicePixelRatioF();
    if (buffer_.devicePixelRatio() != dpr || buffer_.size() != DevicePixels(size(), dpr)) {
        buffer_ = QImage(DevicePixels(size(), dpr), QImage::Format_ARGB32_Premultiplied);
        buffer_.setDevicePixelRatio(dpr);
    }
    const QRect damaged = e->rect();
    // QRect's right and bottom are inclusive, the clip's are exclusive, hence the added 1.
    DrawItems(buffer_, {damaged.left(), damaged.top(), damaged.right() + 1, damaged.bottom() + 1});
    // The source rectangle counts buffer pixels, the target window units: at a ratio of 1.5,
    // damage 100 wide is read from 150 pixels.
    QPainter(this).drawImage(damaged, buffer_, DeviceRect(damaged, dpr));
}

void CListViewMgr::resizeEvent(QResizeEvent* e) {
    // A taller window lowers the largest valid offset, so the current one is clamped again.
    ScrollTo(offset_);
    base::resizeEvent(e);
}

bool CListViewMgr::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const int i = HitTest(help->pos());
        std::optional<std::wstring> tip;
        if (i >= 0) tip = parent_->GetItemTip(i, help->pos().x(), help->pos().y() + offset_);
        if (tip && !tip->empty()) {
            const skin::Rect r = WindowRect(i);
            QToolTip::showText(help->globalPos(), PlainTip(*tip), this,
                               QRect(r.left, r.top, r.Width(), r.Height()));
        } else {
            QToolTip::hideText();
            e->ignore();
        }
        return true;
    }
    return base::event(e);
}

// A move over no item is still reported, with index -1, so the parent learns that the pointer left
// the items; button messages there are dropped.
void CListViewMgr::Mouse(QMouseEvent* e, int message) {
    const QPoint pt = e->position().toPoint();
    const int i = HitTest(pt);
    if (i >= 0) parent_->OnItemMouse(i, pt.x(), pt.y() + offset_, message, rects_[static_cast<size_t>(i)]);
    else if (message == kListMouseMove) parent_->OnItemMouse(-1, pt.x(), pt.y() + offset_, message, {});
}

void CListViewMgr::mouseMoveEvent(QMouseEvent* e) {
    Mouse(e, kListMouseMove);
    base::mouseMoveEvent(e);
}

void CListViewMgr::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) Mouse(e, kListButtonDown);
    base::mousePressEvent(e);
}

void CListViewMgr::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) Mouse(e, kListButtonUp);
    base::mouseReleaseEvent(e);
}

void CListViewMgr::leaveEvent(QEvent* e) {
    parent_->OnItemMouse(-1, 0, 0, kListMouseLeave, {});
    base::leaveEvent(e);
}

void CListViewMgr::wheelEvent(QWheelEvent* e) {
    const int delta = e->angleDelta().y();
    if (delta == 0) return base::wheelEvent(e);
    // A positive delta scrolls towards the top, so the sign is turned.
    ScrollBy(-wheel_.Pixels(delta, QApplication::wheelScrollLines() * kLineStep));
    e->accept();
}

}  // namespace mainwnd
