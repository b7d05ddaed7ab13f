#pragma once
// The outline of the skin's frameless windows: the corner-cut window mask and the thin
// border line drawn along it.
#include <array>

#include <QPoint>
#include <QRegion>
#include <QSize>

namespace skin {

// The window minus, at each corner, the six pixels with x + y <= 2 counted from that
// corner (a diagonal cut that the border line follows).
QRegion RoundRectFrameMask(QSize size);

// The border polyline of a w × h client area: nine points, closed.
std::array<QPoint, 9> FrameBorderPoints(int w, int h);

// The border's color: black at alpha 0x6E.
inline constexpr unsigned kFrameBorderArgb = 0x6E000000;

}  // namespace skin
