#include "skin/gfx/bk_font.h"

#include <cstdlib>

namespace skin {

BkFont MakeBkFont(const std::wstring& face, int height, int weight, bool italic, bool underline,
                  bool antialias) {
    BkFont f;
    f.face = face;
    f.height = height;
    f.weight = weight;
    f.italic = italic;
    f.underline = underline;
    f.qfont = QFont(QString::fromStdWString(face));
    // A negative LOGFONT height is the character (em) height, which is what a pixel size is;
    // a positive one includes the internal leading, roughly a fifth more.
    int px = height < 0 ? -height : (height * 4 + 2) / 5;
    f.qfont.setPixelSize(px > 0 ? px : 12);
    f.qfont.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
    f.qfont.setItalic(italic);
    f.qfont.setUnderline(underline);
    f.qfont.setStyleStrategy(antialias ? QFont::PreferAntialias : QFont::NoAntialias);
    f.qfont.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

}  // namespace skin
