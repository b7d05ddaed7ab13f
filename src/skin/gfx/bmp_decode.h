#pragma once
// Bitmap files (BMP). A 32-bit bitmap keeps its fourth byte as alpha, as AlphaBlend reads
// it; Qt's own reader drops it. Other depths decode without alpha.
#include <string>

#include <QImage>

namespace skin {

QImage DecodeBmp(const std::string& bytes);

}  // namespace skin
