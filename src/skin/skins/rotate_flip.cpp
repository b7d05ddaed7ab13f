/*
 * Turns first and mirrors second, so type 5 is 90 degrees plus a mirror; null images and types
 * outside 1-7 come back unchanged.
 */
#include "skin/skins/rotate_flip.h"

#include <QTransform>

namespace skin {

QImage RotateFlip(const QImage& image, int type) {
    if (type <= 0 || type > 7 || image.isNull()) return image;
    QImage out = image;
    int quarter = type & 3;
    if (quarter) out = out.transformed(QTransform().rotate(90.0 * quarter));
    if (type >= 4) out = out.mirrored(true, false);
    return out;
}

}  // namespace skin
