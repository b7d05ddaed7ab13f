/*
 * Turns a string into the lines to be drawn, and shortens lines that are too wide. Text is first
 * split at its line breaks, then each paragraph is optionally wrapped by QTextLayout. The ellipsis
 * functions work on one finished line and share a bisection that finds how much text fits beside
 * the dots. Nothing is kept between calls, so the caller must pass metrics of the same font that
 * it wraps and draws with.
 */
#include "skin/gfx/text_layout.h"

#include <QTextLayout>

namespace skin::textlayout {

static const QString kEllipsis = QStringLiteral("...");

// The character after a marker is copied without being examined, which is how "&&" yields one "&".
// A marker at the very end has nothing to mark and is dropped: "A && B&" becomes "A & B".
QString StripPrefix(const QString& text) {
    if (!text.contains(u'&')) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size()) out.append(text[++i]);
            continue;
        }
        out.append(text[i]);
    }
    return out;
}

// The result has one more entry than there are breaks, so it is never empty: "a\r\nb\n" gives "a",
// "b" and an empty string, and empty text gives one empty string.
std::vector<QString> SplitParagraphs(const QString& text) {
    std::vector<QString> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            out.push_back(text.mid(start, i - start));
            // Skipping the LF of a CR LF pair keeps it from counting as a second break and adding
            // a blank line.
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            start = i + 1;
        }
    }
    out.push_back(text.mid(start));
    return out;
}

std::vector<QString> WrapParagraph(const QString& text, const QFont& font, int width) {
    std::vector<QString> lines;
    // An empty paragraph still yields a line, so blank lines keep their height in the drawn block.
    if (text.isEmpty()) {
        lines.push_back(QString());
        return lines;
    }
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The width has to be set before the line's start and length are read, because setting it
        // is what decides how much text the line takes.
        line.setLineWidth(width);
        QString piece = text.mid(line.textStart(), line.textLength());
        // Trailing blanks at a break are not drawn.
        while (piece.size() > 1 && piece.back().isSpace()) piece.chop(1);
        lines.push_back(piece);
    }
    layout.endLayout();
    return lines;
}

// A width of zero or less turns wrapping off, leaving one line per paragraph.
std::vector<QString> LayoutLines(const QString& text, const QFont& font, int width, bool wrap) {
    std::vector<QString> lines;
    for (const QString& para : SplitParagraphs(text)) {
        if (wrap && width > 0) {
            for (QString& l : WrapParagraph(para, font, width)) lines.push_back(std::move(l));
        } else {
            lines.push_back(para);
        }
    }
    return lines;
}

// The longest prefix of `text` that, followed by the ellipsis, fits `width`.
static qsizetype FittingPrefix(const QString& text, const QFontMetrics& fm, int width) {
    // With a width of 60, dots of 12 and characters of 10 the room is 48 and four characters fit.
    // When the dots alone exceed the width the room is negative and the result is 0.
    int room = width - fm.horizontalAdvance(kEllipsis);
    qsizetype lo = 0, hi = text.size();
    while (lo < hi) {
        qsizetype mid = (lo + hi + 1) / 2;
        if (fm.horizontalAdvance(text.left(mid)) <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

QString ElideEnd(const QString& text, const QFontMetrics& fm, int width) {
    if (fm.horizontalAdvance(text) <= width) return text;
    return text.left(FittingPrefix(text, fm, width)) + kEllipsis;
}

// Unlike ElideEnd this does not ask whether the text fits, so the dots are added even to a short
// line.
QString WithEllipsis(const QString& text, const QFontMetrics& fm, int width) {
    return text.left(FittingPrefix(text, fm, width)) + kEllipsis;
}

QString ElideWord(const QString& text, const QFontMetrics& fm, int width) {
    if (fm.horizontalAdvance(text) <= width) return text;
    qsizetype n = FittingPrefix(text, fm, width);
    // One character beyond the prefix is included so that a cut falling exactly at a word's end
    // keeps that word. For "open file now", n = 9 finds the space at 9 and keeps "open file",
    // while n = 7 goes back to the space at 4.
    qsizetype space = text.left(n + 1).lastIndexOf(u' ');
    // With no space, or only one at the very start, the cut stays at the character, since
    // otherwise no text would remain.
    if (space > 0) n = space;
    return text.left(n) + kEllipsis;
}

QString ElidePath(const QString& text, const QFontMetrics& fm, int width) {
    if (fm.horizontalAdvance(text) <= width) return text;
    qsizetype sep = std::max(text.lastIndexOf(u'\\'), text.lastIndexOf(u'/'));
    // Without a separator, or with just a leading one, there is no directory part to shorten, so
    // the end is cut instead.
    if (sep <= 0) return ElideEnd(text, fm, width);
    QString tail = text.mid(sep);
    QString head = text.left(sep);
    int room = width - fm.horizontalAdvance(tail);
    // The last component is kept whole even if the result is then wider than the width.
    if (room <= fm.horizontalAdvance(kEllipsis)) return kEllipsis + tail;
    return head.left(FittingPrefix(head, fm, room)) + kEllipsis + tail;
}

}  // namespace skin::textlayout
