/*
 * Computes a window's corner-cut mask and its border outline separately from the same size, so a
 * change to the cut must be made in both.
 */
#include "skin/host/bk_frame_shape.h"

namespace skin {

QRegion RoundRectFrameMask(QSize size) {
    const int w = size.width(), h = size.height();
    QRegion region(0, 0, w, h);
    if (w <= 0 || h <= 0) return region;
    // Rows 0..2 from each edge lose 3, 2 and 1 pixels at both ends.
    for (int row = 0; row < 3; ++row) {
        const int cut = 3 - row;
        for (int y : {row, h - 1 - row}) {
            region -= QRegion(0, y, cut, 1);
            region -= QRegion(w - cut, y, cut, 1);
        }
    }
    return region;
}

std::array<QPoint, 9> FrameBorderPoints(int w, int h) {
    // At w = 100 the mask removes x 97 to 99 from row 0, so the top edge ends at 96, the last
    // pixel kept.
    return {QPoint(3, 0),         QPoint(w - 4, 0), QPoint(w - 1, 3), QPoint(w - 1, h - 4), QPoint(w - 4, h - 1),
            QPoint(3, h - 1),     QPoint(0, h - 4), QPoint(0, 3),     QPoint(3, 0)};
}

}  // namespace skin
