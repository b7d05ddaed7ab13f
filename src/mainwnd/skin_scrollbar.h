#pragma once
// CSkinScrollbar: the patch list's vertical scroll bar, drawn with the skins
// "ombra_scroll_bg" (the track) and "ombra_scroll_bar" (the thumb). A press above or
// below the thumb pages and repeats every 300 ms while the button stays down, the thumb
// drags, and the wheel over the bar moves 95 pixels per notch. The bar only reports: its
// owner scrolls the view and sets the bar's position back.
#include <functional>

#include <QTimer>
#include <QWidget>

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

class CSkinScrollbar : public QWidget {
public:
    using base = QWidget;
    static constexpr int kWidth = 15;
    // The skins are drawn this much narrower than the bar, leaving a margin on the right.
    static constexpr int kSkinInset = 6;
    static constexpr int kRepeatMs = 300;

    explicit CSkinScrollbar(QWidget* parent);

    void SetRange(int total, int page);
    void SetPos(int pos);
    int Pos() const { return pos_; }
    // (code, position): the position matters for kScrollThumbTrack.
    std::function<void(int code, int pos)> onScroll;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void Repeat();
    void Report(int code, int pos);

    int total_ = 0;
    int page_ = 0;
    int pos_ = 0;
    int pressCode_ = -1;  // the repeating code while a page press lasts
    int pressY_ = 0;
    int dragOffset_ = -1;  // pointer's offset into the thumb while dragging
    QTimer repeat_;
};

}  // namespace mainwnd
