// Dc's GDI+-style text: DrawString and MeasureString with a string format.
#include <algorithm>
#include <cmath>

#include "skin/gfx/dc.h"
#include "skin/gfx/text_layout.h"

namespace skin {

namespace {

// A null font selects the stock font. The QFont is copied, so switching antialiasing off here does
// not change the font object that others share.
QFont FontFor(HFont font, const StringFormat& format) {
    QFont f = (font ? font : Dc::StockFont())->qfont;
    if (format.renderingHint == 1 || format.renderingHint == 2) f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

bool TrimsWithEllipsis(StringTrimming t) {
    return t == StringTrimming::EllipsisCharacter || t == StringTrimming::EllipsisWord ||
           t == StringTrimming::EllipsisPath;
}

// Trimming kinds without an ellipsis leave the line whole; in DrawString the clip rectangle then
// cuts what sticks out.
QString Trim(const QString& line, const QFontMetrics& fm, int width, StringTrimming t) {
    switch (t) {
        case StringTrimming::EllipsisCharacter: return textlayout::ElideEnd(line, fm, width);
        case StringTrimming::EllipsisWord: return textlayout::ElideWord(line, fm, width);
        case StringTrimming::EllipsisPath: return textlayout::ElidePath(line, fm, width);
        default: return line;
    }
}

// With start 10, room 100 and size 40 the result is 40 for Center, 70 for Far and 10 otherwise.
// Content larger than the room gets a start before the area when centered, overhanging both sides
// equally.
qreal Aligned(StringAlign a, qreal start, qreal room, qreal size) {
    switch (a) {
        case StringAlign::Center: return start + (room - size) / 2;
        case StringAlign::Far: return start + room - size;
        default: return start;
    }
}

}  // namespace

void Dc::DrawString(std::wstring_view text, HFont font, const QRectF& layout, const StringFormat& format,
                    QColor color) {
    if (text.empty()) return;
    QFont f = FontFor(font, format);
    QFontMetrics fm(f);
    QString s = QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()));
    const int width = static_cast<int>(layout.width());
    std::vector<QString> lines = textlayout::LayoutLines(s, f, width, !format.noWrap);
    const int lineH = fm.lineSpacing();

    size_t visible = lines.size();
    if (layout.height() > 0) {
        // For a height of 50 and lines of 20 the fit is 2.5. With lineLimit only the 2 whole lines
        // are shown; without it a third is drawn and the clip cuts it through.
        double fit = layout.height() / lineH;
        size_t n = static_cast<size_t>(format.lineLimit ? std::floor(fit) : std::ceil(fit));
        visible = std::min(visible, n);
    }
    // This return also protects the index visible - 1 below, which would wrap around at zero.
    if (visible == 0) return;
    if (TrimsWithEllipsis(format.trimming) && width > 0) {
        if (visible < lines.size()) {
            // The last shown line carries the ellipsis for everything cut below it.
            lines[visible - 1] = textlayout::WithEllipsis(lines[visible - 1], fm, width);
        }
        // This must follow the forced ellipsis above. That line has already been cut to the width,
        // so trimming it again normally leaves it unchanged, while other lines that are too wide
        // get their own ellipsis.
        for (size_t i = 0; i < visible; ++i) lines[i] = Trim(lines[i], fm, width, format.trimming);
    }

    const qreal blockH = static_cast<qreal>(lineH) * visible;
    qreal y = Aligned(format.lineAlign, layout.top(), layout.height(), blockH);
    painter_.save();
    // A clip that is already active is narrowed rather than replaced, so the text cannot escape
    // the region set up before the call.
    painter_.setClipRect(layout, painter_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter_.setFont(f);
    painter_.setPen(color);
    for (size_t i = 0; i < visible; ++i) {
        qreal lw = fm.horizontalAdvance(lines[i]);
        qreal x = Aligned(format.align, layout.left(), layout.width(), lw);
        // drawText takes the baseline, not the top of the line, hence the added ascent.
        painter_.drawText(QPointF(x, y + fm.ascent()), lines[i]);
        y += lineH;
    }
    painter_.restore();
}

// The font choice and line breaking match DrawString, so both agree on the lines. Only the width
// of the box matters: the height returned covers the full set of lines even if the box is lower,
// and trimming is not applied.
QSizeF Dc::MeasureString(std::wstring_view text, HFont font, const QSizeF& layoutBox,
                         const StringFormat& format) {
    // Without this return, empty text would measure one line high, because LayoutLines yields one
    // empty line for it.
    if (text.empty()) return {0, 0};
    QFont f = FontFor(font, format);
    QFontMetrics fm(f);
    QString s = QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()));
    std::vector<QString> lines =
        textlayout::LayoutLines(s, f, static_cast<int>(layoutBox.width()), !format.noWrap);
    qreal maxW = 0;
    for (const QString& l : lines) maxW = std::max<qreal>(maxW, fm.horizontalAdvance(l));
    return {maxW, static_cast<qreal>(fm.lineSpacing()) * lines.size()};
}

}  // namespace skin
