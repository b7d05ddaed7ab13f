#pragma once
// GDI+ rotate-flip types 0-7 on a picture: rotation by 0/90/180/270 degrees clockwise,
// then for types 4-7 a left-right mirror.
#include <QImage>

namespace skin {

QImage RotateFlip(const QImage& image, int type);

}  // namespace skin
