// The program icons: an accent tile with a white sign — Patchdesk a shield with a downward
// arrow (patches fetched and handed on), Webpane a page window. Drawn at each size rather
// than scaled, so that small sizes stay sharp.
#include "art_sets.h"

#include <string>
#include <vector>

#include <QPainterPath>

#include "art_kit.h"

namespace artgen {

namespace {

using namespace palette;

// Fills the square `s` × `s` with the rounded tile and leaves the pen off, so callers that want
// lines must set their own pen afterwards.
void Tile(QPainter& p, qreal s) {
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    // From 32 pixels up the tile keeps a margin of a sixteenth: at 32 it is 2 pixels a side,
    // leaving a tile of 28. At 16, 22 and 24 it fills the picture, as a margin would cost too much
    // of the sign.
    const qreal inset = s >= 32 ? s / 16 : 0;
    p.drawRoundedRect(QRectF(inset, inset, s - 2 * inset, s - 2 * inset), s * 0.2, s * 0.2);
}

QImage PatchdeskIcon(int size) {
    return Picture(size, size, [size](QPainter& p) {
        const qreal s = size;
        Tile(p, s);
        const QRectF shield(s * 0.24, s * 0.17, s * 0.52, s * 0.64);
        Shield(p, shield, kWhite);
        // A down arrow: stem and head.
        const qreal cx = shield.center().x(), top = shield.top() + s * 0.12, tip = shield.top() + s * 0.46;
        // The width has a floor of 1.5 pixels: at 16 the factor gives only 1.2, while at 24 it
        // gives 1.8 and applies.
        p.setPen(QPen(kAccent, qMax(1.5, s * 0.075), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(cx, top), QPointF(cx, tip - s * 0.02));
        QPainterPath head;
        head.moveTo(cx - s * 0.11, tip - s * 0.12);
        head.lineTo(cx, tip);
        head.lineTo(cx + s * 0.11, tip - s * 0.12);
        // An open path is still filled when a brush is set, so without this the head would become
        // a solid triangle instead of two strokes.
        p.setBrush(Qt::NoBrush);
        p.drawPath(head);
    });
}

QImage WebpaneIcon(int size) {
    return Picture(size, size, [size](QPainter& p) {
        const qreal s = size;
        Tile(p, s);
        const QRectF page(s * 0.2, s * 0.24, s * 0.6, s * 0.52);
        p.setPen(Qt::NoPen);
        p.setBrush(kWhite);
        p.drawRoundedRect(page, s * 0.05, s * 0.05);
        p.setBrush(kAccentPale);
        p.drawRect(QRectF(page.left(), page.top() + s * 0.12, page.width(), qMax(1.0, s * 0.03)));
        p.setBrush(kAccentDisabled);
        // The text lines stay at least one pixel thick: 0.72 at size 16 is raised to 1, and 256
        // gives about 11.5.
        const qreal line = qMax(1.0, s * 0.045);
        p.drawRect(QRectF(page.left() + s * 0.08, page.top() + s * 0.24, page.width() * 0.7, line));
        p.drawRect(QRectF(page.left() + s * 0.08, page.top() + s * 0.34, page.width() * 0.5, line));
    });
}

using IconPainter = QImage (*)(int);

// Calls `paint` afresh for each size, so the proportions and minimum widths are worked out per
// picture. The drawing scale must be 1 here, or the PNG names would get the "@2x" ending.
void WriteIconSet(ArtWriter& out, const std::string& program, IconPainter paint) {
    std::vector<QImage> entries;
    for (int size : {16, 24, 32, 48, 64, 256}) entries.push_back(paint(size));
    out.Ico(program + "/128.ico", entries);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string dim = std::to_string(size) + "x" + std::to_string(size);
        out.Png("desktop/icons/hicolor/" + dim + "/apps/" + program + ".png", paint(size));
    }
}

}  // namespace

void DrawProgramIcons(ArtWriter& out) {
    WriteIconSet(out, "patchdesk", PatchdeskIcon);
    WriteIconSet(out, "webpane", WebpaneIcon);
}

}  // namespace artgen
