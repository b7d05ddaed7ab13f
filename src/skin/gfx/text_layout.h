#pragma once
// Line breaking and ellipses shared by the GDI-style DrawText and the GDI+-style
// DrawString of Dc.
#include <vector>

#include <QFont>
#include <QFontMetrics>
#include <QString>

namespace skin::textlayout {

// "&x" → "x", "&&" → "&": the mnemonic markers DrawText removes unless DT_NOPREFIX.
QString StripPrefix(const QString& text);

// Splits at CR LF, LF or CR.
std::vector<QString> SplitParagraphs(const QString& text);

// Breaks one paragraph into lines no wider than `width` at word boundaries (CJK text
// breaks between characters); a word wider than the line stays whole.
std::vector<QString> WrapParagraph(const QString& text, const QFont& font, int width);

// Appends lines of every paragraph, wrapped when width > 0.
std::vector<QString> LayoutLines(const QString& text, const QFont& font, int width, bool wrap);

// "abcdef" → "ab..." so that it fits `width` (the ellipsis alone when nothing else fits).
QString ElideEnd(const QString& text, const QFontMetrics& fm, int width);
// Keeps the last path component: "C:\dir\sub\file.txt" → "C:\di...\file.txt".
QString ElidePath(const QString& text, const QFontMetrics& fm, int width);
// The text followed by the ellipsis, cut so that both fit `width` — for text that goes on
// beyond what is shown.
QString WithEllipsis(const QString& text, const QFontMetrics& fm, int width);
// Cuts at a word boundary before the ellipsis where one exists.
QString ElideWord(const QString& text, const QFontMetrics& fm, int width);

}  // namespace skin::textlayout
