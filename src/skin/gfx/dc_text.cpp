// Dc's GDI text: DrawText with its DT_ flags and DrawShadowText.
#include <algorithm>

#include "skin/gfx/dc.h"
#include "skin/gfx/text_layout.h"

namespace skin {

namespace {

// Prefixes are stripped first, then each tab becomes eight spaces regardless of its column. For a
// single line the breaks are removed without a space in their place, so "a\nb" becomes "ab".
QString PrepareText(std::wstring_view text, uint32_t format) {
    QString s = QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()));
    if (!(format & DT_NOPREFIX)) s = textlayout::StripPrefix(s);
    if (format & DT_EXPANDTABS) s.replace(u'\t', QStringLiteral("        "));
    if (format & DT_SINGLELINE) {
        s.remove(u'\r');
        s.remove(u'\n');
    }
    return s;
}

// When several ellipsis flags are set, the path form wins over the end form, and the end form over
// the word form.
QString Elide(const QString& line, const QFontMetrics& fm, int width, uint32_t format) {
    if (format & DT_PATH_ELLIPSIS) return textlayout::ElidePath(line, fm, width);
    if (format & DT_END_ELLIPSIS) return textlayout::ElideEnd(line, fm, width);
    if (format & DT_WORD_ELLIPSIS) return textlayout::ElideWord(line, fm, width);
    return line;
}

// The lines DrawText shows for the text in a rect of `width`.
std::vector<QString> TextLines(std::wstring_view text, const QFont& font, const QFontMetrics& fm, int width,
                               uint32_t format) {
    QString s = PrepareText(text, format);
    std::vector<QString> lines = (format & DT_SINGLELINE)
                                     ? std::vector<QString>{s}
                                     : textlayout::LayoutLines(s, font, width, format & DT_WORDBREAK);
    // Ellipses come after line breaking and apply to each line by itself, so in wrapped text a
    // line that still exceeds the width is cut too.
    if (format & (DT_PATH_ELLIPSIS | DT_END_ELLIPSIS | DT_WORD_ELLIPSIS)) {
        for (QString& l : lines) l = Elide(l, fm, width, format);
    }
    return lines;
}

}  // namespace

// The rectangle is both input and output: its width on entry decides wrapping and ellipses, then
// right and bottom are overwritten while left and top stay. Empty text still measures one line
// high.
int CalcTextRect(std::wstring_view text, HFont font, Rect& rect, uint32_t format) {
    const QFont& qfont = (font ? font : Dc::StockFont())->qfont;
    QFontMetrics fm(qfont);
    std::vector<QString> lines = TextLines(text, qfont, fm, rect.Width(), format);
    int maxW = 0;
    for (const QString& l : lines) maxW = std::max(maxW, fm.horizontalAdvance(l));
    const int textH = fm.height() * static_cast<int>(lines.size());
    rect.right = rect.left + maxW;
    rect.bottom = rect.top + textH;
    return textH;
}

int Dc::DrawText(std::wstring_view text, Rect& rect, uint32_t format) {
    if (format & DT_CALCRECT) return CalcTextRect(text, font_, rect, format);
    return DrawTextIn(text, rect, format, ToQColor(textColor_));
}

// The color is a parameter rather than read from textColor_, which lets DrawShadowText paint the
// shadow through the same code in its own color.
int Dc::DrawTextIn(std::wstring_view text, Rect& rect, uint32_t format, const QColor& color) {
    const QFont& font = Font();
    QFontMetrics fm(font);
    const int width = rect.Width();
    const bool single = (format & DT_SINGLELINE) != 0;
    std::vector<QString> lines = TextLines(text, font, fm, width, format);
    const int lineH = fm.height();
    const int textH = lineH * static_cast<int>(lines.size());

    // Vertical placement exists only for a single line, as in GDI.
    int y = rect.top;
    // With top 10, height 30 and a line height of 16 the line starts at 17. A line taller than the
    // rectangle starts above its top.
    if (single && (format & DT_VCENTER))
        y = rect.top + (rect.Height() - lineH) / 2;
    else if (single && (format & DT_BOTTOM))
        y = rect.bottom - lineH;

    painter_.save();
    if (!(format & DT_NOCLIP)) IntersectClipRect(rect);
    painter_.setFont(font);
    painter_.setPen(color);
    int lineY = y;
    for (const QString& l : lines) {
        int lw = fm.horizontalAdvance(l);
        int x = rect.left;
        // DT_CENTER is tested first and wins if DT_RIGHT is set as well. DT_LEFT is zero and is
        // simply the absence of both.
        if (format & DT_CENTER)
            x = rect.left + (width - lw) / 2;
        else if (format & DT_RIGHT)
            x = rect.right - lw;
        // The background covers just the extent of the line, not the full width of the rectangle,
        // and has to be filled before the text is drawn over it.
        if (bkMode_ == OPAQUE) painter_.fillRect(QRect(x, lineY, lw, lineH), ToQColor(bkColor_));
        painter_.drawText(QPointF(x, lineY + fm.ascent()), l);
        lineY += lineH;
    }
    painter_.restore();
    // For a vertically placed line the result is the distance from the top of the rectangle to the
    // bottom of the text. In the case of top 10, start 17 and height 16 that is 23, not 16.
    return (single && (format & (DT_VCENTER | DT_BOTTOM))) ? (y + textH - rect.top) : textH;
}

// The shadow is painted first so that the text lies over it. The result is the one DrawText gives
// for the text itself.
int Dc::DrawShadowText(std::wstring_view text, Rect& rect, uint32_t format, COLORREF textColor,
                       COLORREF shadowColor, int dx, int dy, int shadowAlpha) {
    COLORREF oldColor = textColor_;
    // An opaque background behind the main text would paint over the shadow, so the mode is
    // transparent for both passes.
    int oldMode = SetBkMode(TRANSPARENT);
    // The shadow gets a shifted copy of the rectangle, so its alignment and clipping move with it
    // and the caller's rectangle is untouched by that pass.
    Rect shadow = rect.Offset(dx, dy);
    if (shadowAlpha > 0) DrawTextIn(text, shadow, format & ~DT_CALCRECT, ToQColor(shadowColor, std::min(shadowAlpha, 255)));
    // DrawText reads the color from textColor_, so it is swapped in for the call and put back
    // afterwards along with the background mode.
    textColor_ = textColor;
    int h = DrawText(text, rect, format);
    textColor_ = oldColor;
    SetBkMode(oldMode);
    return h;
}

}  // namespace skin
