#pragma once
// CSkinScrollbar: the patch list's vertical scroll bar, drawn with the skins
// "ombra_scroll_up" and "ombra_scroll_down" (the line arrows at its ends),
// "ombra_scroll_bg" (the track between them) and "ombra_scroll_bar" (the thumb). A press on
// an arrow scrolls a line, one above or below the thumb a page; both repeat every 300 ms
// while the button stays down. The thumb drags, and the wheel over the bar moves 95 pixels
// per notch. The bar only reports: its owner scrolls the view and sets the bar's position
// back.
#include <functional>

#include <QTimer>
#include <QWidget>

#include "mainwnd/scroll_math.h"

namespace mainwnd {

// The scroll codes of WM_VSCROLL that the bar reports.
enum ScrollCode : int {
    kScrollLineUp = 0,
    kScrollLineDown = 1,
    kScrollPageUp = 2,
    kScrollPageDown = 3,
    kScrollThumbTrack = 5,
    kScrollEnd = 8,
};

// How an arrow is drawn: the index of its image in the arrow skins.
enum class ArrowLook : int { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

class CSkinScrollbar : public QWidget {
public:
    using base = QWidget;
    static constexpr int kWidth = 15;
    // The skins are drawn this much narrower than the bar, leaving a margin on the right.
    static constexpr int kSkinInset = 6;
    // Each arrow takes this much of the bar's height, over the bar's full width.
    static constexpr int kArrowHeight = 13;
    static constexpr int kRepeatMs = 300;

    explicit CSkinScrollbar(QWidget* parent);

    void SetRange(int total, int page);
    void SetPos(int pos);
    int Pos() const { return pos_; }
    // The look of the arrow that sends `arrow` (kScrollLineUp or kScrollLineDown). An arrow
    // is disabled while there is nothing left to scroll its way.
    ArrowLook Look(ScrollCode arrow) const;
    // (code, position): the position matters for kScrollThumbTrack.
    std::function<void(int code, int pos)> onScroll;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    // The arrow at `y` (kScrollLineUp, kScrollLineDown) or -1 on the track.
    int ArrowAt(int y) const;
    int ArrowHeight() const;
    // The track between the arrows: its top and height.
    int TrackTop() const { return ArrowHeight(); }
    int TrackHeight() const;
    bool CanScroll(int arrow) const;
    void Repeat();
    void Report(int code, int pos);
    void SetPointer(int y);

    int total_ = 0;
    int page_ = 0;
    int pos_ = 0;
    int pressCode_ = -1;  // the repeating code while an arrow or page press lasts
    int pressY_ = 0;
    int pointerY_ = -1;    // the pointer over the bar, -1 when it is elsewhere
    int dragOffset_ = -1;  // pointer's offset into the thumb while dragging
    QTimer repeat_;
    WheelAccumulator wheel_;
};

}  // namespace mainwnd
