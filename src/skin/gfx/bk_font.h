#pragma once
// A created font: the Qt font that draws it and the logical description it was made
// from (LOGFONT height and weight), which the text layout rules of the skin read back.
#include <string>

#include <QFont>

namespace skin {

struct BkFont {
    QFont qfont;
    int height = -12;  // LOGFONT height: negative = character height in pixels
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::wstring face;
};

// A font handle: fonts are owned by BkFontPool (or by whoever made them) and outlive
// every device context that selects them.
using HFont = const BkFont*;

// Builds a font of the face and LOGFONT height with the given traits.
BkFont MakeBkFont(const std::wstring& face, int height, int weight, bool italic, bool underline,
                  bool antialias);

}  // namespace skin
