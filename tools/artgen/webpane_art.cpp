// Webpane's pictures: the title logo and the two title bar buttons of the white title strip.
#include "art_sets.h"

#include <QFont>
#include <QFontMetrics>

#include "art_kit.h"

namespace artgen {

namespace {

using namespace palette;

// Title buttons: 24 × 30 (the strip's centre line runs through their middle), a gray glyph,
// a light rounded backdrop on hover and a deeper one when pressed.
QImage TitleButton(const std::function<void(QPainter&, const QColor&)>& glyph) {
    return Strip(24, 30, 4, [&](QPainter& p, int w, int h, int i) {
        const auto state = static_cast<State>(i);
        if (state == State::Hover || state == State::Pressed) {
            p.setPen(Qt::NoPen);
            p.setBrush(state == State::Hover ? QColor(0xee, 0xf1, 0xf4) : QColor(0xdf, 0xe4, 0xea));
            p.drawRoundedRect(QRectF(0, (h - w) / 2.0, w, w), 3, 3);
        }
        glyph(p, state == State::Disabled ? kGlyphDisabled : state == State::Normal ? kGlyph : kGlyphDark);
    });
}

void MinGlyph(QPainter& p, const QColor& c) { p.fillRect(QRectF(7, 15, 10, 1), c); }

void CloseGlyph(QPainter& p, const QColor& c) {
    p.setPen(QPen(c, 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7.5, 10.5), QPointF(16.5, 19.5));
    p.drawLine(QPointF(16.5, 10.5), QPointF(7.5, 19.5));
}

// The brand mark and name, 40 pixels high, on the white title strip.
QImage TitleLogo() {
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(20);
    font.setWeight(QFont::Medium);
    const QString name = QStringLiteral("岚柯安全终端");
    const int textWidth = QFontMetrics(font).horizontalAdvance(name);
    return Picture(28 + 10 + textWidth + 2, 40, [&](QPainter& p) {
        Shield(p, QRectF(0, 4, 28, 32), kAccent);
        CheckMark(p, QRectF(8, 15, 12, 9), kWhite, 2.6);
        p.setFont(font);
        p.setPen(QColor(0x2b, 0x34, 0x40));
        p.drawText(QRectF(38, 0, textWidth + 2, 40), Qt::AlignLeft | Qt::AlignVCenter, name);
    });
}

}  // namespace

void DrawWebpaneArt(ArtWriter& out) {
    out.Png("webpane/202.png", TitleLogo());
    out.Png("webpane/203.png", TitleButton(MinGlyph));
    out.Png("webpane/204.png", TitleButton(CloseGlyph));
}

}  // namespace artgen
