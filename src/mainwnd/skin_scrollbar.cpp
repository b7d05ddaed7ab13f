/*
 * Turns presses, drags and wheel turns into scroll codes for onScroll, and paints the bar from the
 * range and position it was given. Input leaves pos_ alone: the handlers report, and the thumb
 * moves once SetPos or SetRange is called. A left press sets either pressCode_, which the timer
 * repeats, or dragOffset_, which mouse moves follow; the release clears both and reports
 * kScrollEnd. Painting and hit tests share the same height and thumb calculations, so they agree
 * on where each part lies.
 */
#include "mainwnd/skin_scrollbar.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "mainwnd/scroll_math.h"
#include "skin/gfx/dc.h"
#include "skin/skins/bk_skin_base.h"
#include "skin/skins/bk_skin_registry.h"

namespace mainwnd {

namespace {

skin::CBkSkinBase* Skin(const char* name) { return skin::BkSkinRegistry::Instance().Get(name); }

bool IsArrow(int code) { return code == kScrollLineUp || code == kScrollLineDown; }

}  // namespace

CSkinScrollbar::CSkinScrollbar(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("VScroll"));
    setMouseTracking(true);  // the arrows light up under the pointer
    repeat_.setInterval(kRepeatMs);
    QObject::connect(&repeat_, &QTimer::timeout, this, [this] { Repeat(); });
}

// The new range is stored before clamping, because a shorter list can leave the position past its
// end: at 600 of 1000 with a page of 400, a total of 700 brings it to 300. onScroll is not called
// for this.
void CSkinScrollbar::SetRange(int total, int page) {
    total_ = total;
    page_ = page;
    pos_ = ClampScrollOffset(pos_, total_, page_);
    update();
}

void CSkinScrollbar::SetPos(int pos) {
    pos = ClampScrollOffset(pos, total_, page_);
    if (pos == pos_) return;
    pos_ = pos;
    update();
}

// Below 26 pixels the arrows shrink rather than overlap: at a height of 21 each gets 10 and the
// track 1.
int CSkinScrollbar::ArrowHeight() const { return std::min(kArrowHeight, height() / 2); }

int CSkinScrollbar::TrackHeight() const { return std::max(0, height() - 2 * ArrowHeight()); }

int CSkinScrollbar::ArrowAt(int y) const {
    if (y < 0 || y >= height()) return -1;
    if (y < ArrowHeight()) return kScrollLineUp;
    if (y >= height() - ArrowHeight()) return kScrollLineDown;
    return -1;
}

bool CSkinScrollbar::CanScroll(int arrow) const {
    return arrow == kScrollLineUp ? pos_ > 0 : pos_ < MaxScrollOffset(total_, page_);
}

ArrowLook CSkinScrollbar::Look(ScrollCode arrow) const {
    // Tested before the press, so a held arrow turns disabled once the position reaches its end.
    if (!CanScroll(arrow)) return ArrowLook::Disabled;
    const bool under = ArrowAt(pointerY_) == arrow;
    // Held: pressed while the pointer stays on it, as a system arrow button does.
    if (pressCode_ == arrow) return under ? ArrowLook::Pressed : ArrowLook::Normal;
    // The arrow's own press has returned above, so a code here belongs to the other arrow or to
    // paging.
    const bool otherPress = pressCode_ >= 0 || dragOffset_ >= 0;
    return under && !otherPress ? ArrowLook::Hover : ArrowLook::Normal;
}

void CSkinScrollbar::paintEvent(QPaintEvent*) {
    const qreal dpr = devicePixelRatioF();
    QImage buffer(DevicePixels(size(), dpr), QImage::Format_ARGB32_Premultiplied);
    buffer.setDevicePixelRatio(dpr);
    {
        skin::Dc dc(buffer);
        dc.FillSolidRect({0, 0, width(), height()}, skin::Rgb(0xF1, 0xF1, 0xF1));
        const int skinWidth = width() - kSkinInset;
        const int trackTop = TrackTop(), trackHeight = TrackHeight();
        if (skin::CBkSkinBase* bg = Skin("ombra_scroll_bg"))
            bg->Draw(dc, {0, trackTop, skinWidth, trackTop + trackHeight}, 0);
        const Thumb t = ThumbFor(trackHeight, total_, page_, pos_);
        if (skin::CBkSkinBase* bar = Skin("ombra_scroll_bar"))
            bar->Draw(dc, {0, trackTop + t.top, skinWidth, trackTop + t.top + t.height}, 0);
        if (skin::CBkSkinBase* up = Skin("ombra_scroll_up"))
            up->Draw(dc, {0, 0, skinWidth, ArrowHeight()}, static_cast<int>(Look(kScrollLineUp)));
        if (skin::CBkSkinBase* down = Skin("ombra_scroll_down"))
            down->Draw(dc, {0, height() - ArrowHeight(), skinWidth, height()}, static_cast<int>(Look(kScrollLineDown)));
    }
    QPainter(this).drawImage(0, 0, buffer);
}

void CSkinScrollbar::Report(int code, int pos) {
    if (onScroll) onScroll(code, pos);
}

void CSkinScrollbar::SetPointer(int y) {
    // Both looks are taken before pointerY_ changes, so moves that alter neither cause no repaint.
    const ArrowLook up = Look(kScrollLineUp), down = Look(kScrollLineDown);
    pointerY_ = y;
    if (Look(kScrollLineUp) != up || Look(kScrollLineDown) != down) update();
}

void CSkinScrollbar::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return base::mousePressEvent(e);
    const int y = e->position().toPoint().y();
    SetPointer(y);
    if (const int arrow = ArrowAt(y); arrow >= 0) {
        // pressCode_ stays -1 here, so the release sends no kScrollEnd.
        if (!CanScroll(arrow)) return;
        pressCode_ = arrow;
        update();
        Report(pressCode_, pos_);
        repeat_.start();
        return;
    }
    const Thumb t = ThumbFor(TrackHeight(), total_, page_, pos_);
    const int thumbTop = TrackTop() + t.top;
    if (y >= thumbTop && y < thumbTop + t.height) {
        // Keeps the grabbed point under the pointer: with the track at 13 and the thumb 40 below
        // it, a press at 60 stores 7, and a move to 80 asks for a thumb top of 60.
        dragOffset_ = y - thumbTop;
        return;
    }
    pressY_ = y;
    pressCode_ = y < thumbTop ? kScrollPageUp : kScrollPageDown;
    Report(pressCode_, pos_);
    repeat_.start();
}

void CSkinScrollbar::Repeat() {
    if (pressCode_ < 0) return;
    if (IsArrow(pressCode_)) {
        // A held arrow goes on while the pointer stays on it and there is room to go.
        if (ArrowAt(pointerY_) == pressCode_ && CanScroll(pressCode_)) Report(pressCode_, pos_);
        // The timer runs on, so stepping resumes when the pointer returns to the arrow.
        return;
    }
    const Thumb t = ThumbFor(TrackHeight(), total_, page_, pos_);
    const int thumbTop = TrackTop() + t.top;
    // Paging stops once the thumb has reached the pointer, as a system scroll bar does.
    const bool reached = pressCode_ == kScrollPageUp ? pressY_ >= thumbTop : pressY_ < thumbTop + t.height;
    // Only the thumb's leading edge is tested, so a page that overshoots the pointer also stops
    // instead of turning back. Paging down from a press at 150 goes on while the thumb ends at 93
    // and stops once it ends at 160.
    if (!reached) Report(pressCode_, pos_);
}

void CSkinScrollbar::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pt = e->position().toPoint();
    // Qt keeps sending moves while the button is held, even outside the bar: -1 pauses a held
    // arrow, but a drag goes on.
    SetPointer(rect().contains(pt) ? pt.y() : -1);
    if (dragOffset_ < 0) return base::mouseMoveEvent(e);
    const int top = pt.y() - dragOffset_ - TrackTop();
    Report(kScrollThumbTrack, PosForThumbTop(TrackHeight(), total_, page_, top));
}

void CSkinScrollbar::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return base::mouseReleaseEvent(e);
    repeat_.stop();
    // Read before the reset below, which would hide that a press was under way.
    const bool active = pressCode_ >= 0 || dragOffset_ >= 0;
    pressCode_ = -1;
    dragOffset_ = -1;
    update();
    if (active) Report(kScrollEnd, pos_);
}

void CSkinScrollbar::leaveEvent(QEvent* e) {
    SetPointer(-1);
    base::leaveEvent(e);
}

void CSkinScrollbar::wheelEvent(QWheelEvent* e) {
    const int delta = e->angleDelta().y();
    if (delta == 0) return base::wheelEvent(e);
    const int pos = PosAfterBarWheel(pos_, delta, wheel_, total_, page_);
    if (pos != pos_) Report(kScrollThumbTrack, pos);
    // Accepted even at either end of the range, so the turn does not pass on to the parent widget.
    e->accept();
}

}  // namespace mainwnd
