// Dc's calls for the control kinds: text extents, the viewport origin, icons, and the
// check and radio boxes of the theme or of DrawFrameControl.
#include <QApplication>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>

#include "skin/gfx/dc.h"

namespace skin {

namespace {

// The length is passed explicitly, so the view may point into the middle of a longer string and
// needs no terminating null.
QString ToQString(std::wstring_view text) {
    return QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

Size Dc::GetTextExtent(std::wstring_view text) const {
    QFontMetrics fm(Font());
    return {fm.horizontalAdvance(ToQString(text)), fm.height()};
}

// The result is a character count in the QString form of the text. It is 0 for empty text and also
// when even the first character is wider than maxWidth.
int Dc::FitCharacters(std::wstring_view text, int maxWidth) const {
    // Prefix widths never shrink as the prefix grows, so the longest fitting prefix is
    // found by bisection instead of trying every length.
    QFontMetrics fm(Font());
    const QString s = ToQString(text);
    int lo = 0, hi = static_cast<int>(s.size());
    while (lo < hi) {
        // The midpoint is rounded up so that lo = mid always makes progress. With lo 3 and hi 4 it
        // tries 4; rounding down would try 3 again and loop forever whenever 3 fits.
        int mid = (lo + hi + 1) / 2;
        if (fm.horizontalAdvance(s.left(mid)) <= maxWidth)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

int Dc::FontHeight() const { return QFontMetrics(Font()).height(); }

// translate() adds to the painter's current offset, so just the difference from the stored origin
// is applied: going from (10,10) to (15,12) shifts by (5,2). The old origin is returned so that a
// caller can put it back with a second call.
Point Dc::SetViewportOrg(Point origin) {
    Point old = origin_;
    painter_.translate(origin.x - origin_.x, origin.y - origin_.y);
    origin_ = origin;
    return old;
}

// The image is stretched to fill the rectangle, whatever its own proportions. Save and restore
// keep the smoothing hint from affecting later drawing.
void Dc::DrawIcon(const Rect& rect, const QImage& icon) {
    if (icon.isNull() || rect.IsEmpty()) return;
    painter_.save();
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter_.drawImage(rect.ToQRect(), icon);
    painter_.restore();
}

// Kinds other than DFC_BUTTON draw nothing. DFCS_BUTTONCHECK is zero and cannot be tested as a
// bit, so a check box is what remains when the radio bit is absent.
void Dc::DrawFrameControl(const Rect& rect, int type, int state) {
    if (type != DFC_BUTTON || rect.IsEmpty()) return;
    const bool inactive = state & DFCS_INACTIVE, pushed = state & DFCS_PUSHED, checked = state & DFCS_CHECKED;
    const QColor edge = (state & DFCS_HOT) ? QColor(0x33, 0x66, 0xcc) : QColor(0x80, 0x80, 0x80);
    const QColor face = (inactive || pushed) ? QColor(0xd4, 0xd0, 0xc8) : QColor(Qt::white);
    const QColor mark = inactive ? QColor(0x80, 0x80, 0x80) : QColor(Qt::black);
    const int side = std::min(rect.Width(), rect.Height());
    // The box is a square of the shorter side at the top left of the rectangle. The half-pixel
    // inset centers a one-pixel outline on pixels: a side of 13 at 0 runs from 0.5 to 12.5 and so
    // covers pixels 0 to 12.
    const QRectF box(rect.left + 0.5, rect.top + 0.5, side - 1, side - 1);
    painter_.save();
    if (state & DFCS_BUTTONRADIO) {
        painter_.setRenderHint(QPainter::Antialiasing, true);
        painter_.setPen(edge);
        painter_.setBrush(face);
        painter_.drawEllipse(box);
        if (checked) {
            painter_.setPen(Qt::NoPen);
            painter_.setBrush(mark);
            // The two numbers are radii, so a side of 15 gives a dot 6 across.
            painter_.drawEllipse(box.center(), side / 5.0, side / 5.0);
        }
    } else {
        painter_.setPen(edge);
        painter_.setBrush(face);
        painter_.drawRect(box);
        if (checked) {
            painter_.setRenderHint(QPainter::Antialiasing, true);
            // The stroke grows with the box but stays at least 1.5 wide, which takes effect for
            // sides below 10.5.
            painter_.setPen(QPen(mark, std::max(1.5, side / 7.0)));
            const qreal l = rect.left, t = rect.top, s = side;
            // The tick's corners are fractions of the side, so it scales with the box; a side of
            // 50 puts them at (11,25), (21,35) and (39,14).
            const QPointF tick[] = {{l + s * 0.22, t + s * 0.50}, {l + s * 0.42, t + s * 0.70}, {l + s * 0.78, t + s * 0.28}};
            painter_.drawPolyline(tick, 3);
        }
    }
    painter_.restore();
}

// False means that nothing was drawn, which leaves the caller free to draw the box another way.
// States 1 to 4 are the unchecked looks and 5 to 8 the checked ones.
bool Dc::DrawThemeButton(int part, int state, const Rect& rect) {
    // The theme is the widget style of a widget application; a program without one has none.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || !QApplication::style() || (part != BP_CHECKBOX && part != BP_RADIOBUTTON) || state < 1 || state > 8)
        return false;
    QStyleOptionButton option;
    const int side = std::min(rect.Width(), rect.Height());
    option.rect = QRect(rect.left, rect.top, side, side);
    // Both groups of four repeat the same order, so the remainder gives the look and state > 4
    // gives the check. State 6 has phase 1 and is on: a checked box under the mouse.
    const int phase = (state - 1) % 4;  // normal, hover, pressed, disabled
    option.state = (state > 4 ? QStyle::State_On : QStyle::State_Off);
    if (phase != 3) option.state |= QStyle::State_Enabled;
    if (phase == 1) option.state |= QStyle::State_MouseOver;
    if (phase == 2) option.state |= QStyle::State_Sunken;
    QApplication::style()->drawPrimitive(
        part == BP_CHECKBOX ? QStyle::PE_IndicatorCheckBox : QStyle::PE_IndicatorRadioButton, &option, &painter_);
    return true;
}

}  // namespace skin
