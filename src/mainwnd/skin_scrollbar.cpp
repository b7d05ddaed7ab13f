#include "mainwnd/skin_scrollbar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "mainwnd/scroll_math.h"
#include "skin/gfx/dc.h"
#include "skin/skins/bk_skin_base.h"
#include "skin/skins/bk_skin_registry.h"

namespace mainwnd {

CSkinScrollbar::CSkinScrollbar(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("VScroll"));
    repeat_.setInterval(kRepeatMs);
    QObject::connect(&repeat_, &QTimer::timeout, this, [this] { Repeat(); });
}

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

void CSkinScrollbar::paintEvent(QPaintEvent*) {
    QImage buffer(size(), QImage::Format_ARGB32_Premultiplied);
    {
        skin::Dc dc(buffer);
        dc.FillSolidRect({0, 0, width(), height()}, skin::Rgb(0xF1, 0xF1, 0xF1));
        const int skinWidth = width() - kSkinInset;
        if (skin::CBkSkinBase* bg = skin::BkSkinRegistry::Instance().Get("ombra_scroll_bg"))
            bg->Draw(dc, {0, 0, skinWidth, height()}, 0);
        const Thumb t = ThumbFor(height(), total_, page_, pos_);
        if (skin::CBkSkinBase* bar = skin::BkSkinRegistry::Instance().Get("ombra_scroll_bar"))
            bar->Draw(dc, {0, t.top, skinWidth, t.top + t.height}, 0);
    }
    QPainter(this).drawImage(0, 0, buffer);
}

void CSkinScrollbar::Report(int code, int pos) {
    if (onScroll) onScroll(code, pos);
}

void CSkinScrollbar::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return base::mousePressEvent(e);
    const int y = e->position().toPoint().y();
    const Thumb t = ThumbFor(height(), total_, page_, pos_);
    if (y >= t.top && y < t.top + t.height) {
        dragOffset_ = y - t.top;
        return;
    }
    pressY_ = y;
    pressCode_ = y < t.top ? kScrollPageUp : kScrollPageDown;
    Report(pressCode_, pos_);
    repeat_.start();
}

void CSkinScrollbar::Repeat() {
    const Thumb t = ThumbFor(height(), total_, page_, pos_);
    // Paging stops once the thumb has reached the pointer, as a system scroll bar does.
    const bool reached = pressCode_ == kScrollPageUp ? pressY_ >= t.top : pressY_ < t.top + t.height;
    if (pressCode_ >= 0 && !reached) Report(pressCode_, pos_);
}

void CSkinScrollbar::mouseMoveEvent(QMouseEvent* e) {
    if (dragOffset_ < 0) return base::mouseMoveEvent(e);
    const int top = e->position().toPoint().y() - dragOffset_;
    Report(kScrollThumbTrack, PosForThumbTop(height(), total_, page_, top));
}

void CSkinScrollbar::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return base::mouseReleaseEvent(e);
    repeat_.stop();
    const bool active = pressCode_ >= 0 || dragOffset_ >= 0;
    pressCode_ = -1;
    dragOffset_ = -1;
    if (active) Report(kScrollEnd, pos_);
}

void CSkinScrollbar::wheelEvent(QWheelEvent* e) {
    const double notches = e->angleDelta().y() / 120.0;
    if (notches == 0) return base::wheelEvent(e);
    Report(kScrollThumbTrack, PosAfterBarWheel(pos_, notches, total_, page_));
    e->accept();
}

}  // namespace mainwnd
