// Patchdesk's pictures: title bar buttons, the two tabs, the filter button, the push
// buttons, the settings tab marker, check and radio boxes, and the list's scroll bar with
// its arrows.
#include "art_sets.h"

#include <QPainterPath>

#include "art_kit.h"

namespace artgen {

namespace {

using namespace palette;

// The neutral, bordered look (tabs not selected, filter, small buttons).
BoxLook NeutralLook(int index) {
    switch (static_cast<State>(index)) {
        case State::Hover: return {kFaceHover, kEdgeHover};
        case State::Pressed: return {kFacePressed, kEdgeHover};
        case State::Disabled: return {kFaceDisabled, kEdgeDisabled};
        default: return {kWhite, kEdge};
    }
}

QColor AccentFor(State state) {
    switch (state) {
        case State::Hover: return kAccentHover;
        case State::Pressed: return kAccentPressed;
        case State::Disabled: return kAccentDisabled;
        default: return kAccent;
    }
}

// The accent look (selected tab, main buttons); `paleDisabled` keeps gray text readable.
BoxLook AccentLook(int index, bool paleDisabled) {
    const auto state = static_cast<State>(index);
    if (state == State::Disabled && paleDisabled) return {kAccentPale, kAccentPaleEdge};
    return {AccentFor(state), AccentFor(state)};
}

// Title bar buttons: 16 × 24 on the accent header, a light glyph with a soft backdrop on
// hover and press.
QImage TitleButton(const std::function<void(QPainter&, const QColor&)>& glyph) {
    return Strip(16, 24, 4, [&](QPainter& p, int w, int h, int i) {
        const auto state = static_cast<State>(i);
        if (state == State::Hover || state == State::Pressed) {
            p.setPen(Qt::NoPen);
            p.setBrush(state == State::Hover ? QColor(255, 255, 255, 46) : QColor(0, 0, 0, 46));
            p.drawRoundedRect(QRectF(0, (h - 16) / 2.0, w, 16), 2, 2);
        }
        glyph(p, state == State::Disabled ? QColor(255, 255, 255, 90) : QColor(0xf2, 0xf5, 0xf9));
    });
}

void MinGlyph(QPainter& p, const QColor& c) { p.fillRect(QRectF(4, 12, 8, 1), c); }

void CloseGlyph(QPainter& p, const QColor& c) {
    p.setPen(QPen(c, 1.3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4.5, 8.5), QPointF(11.5, 15.5));
    p.drawLine(QPointF(11.5, 8.5), QPointF(4.5, 15.5));
}

void GearGlyph(QPainter& p, const QColor& c) {
    const QPointF centre(8, 12);
    QPainterPath gear;
    gear.addEllipse(centre, 4.2, 4.2);
    for (int k = 0; k < 8; ++k) {
        QTransform t;
        t.translate(centre.x(), centre.y());
        t.rotate(45.0 * k);
        QPainterPath tooth;
        tooth.addRect(QRectF(-1.1, -6, 2.2, 2.5));
        gear = gear.united(t.map(tooth));
    }
    QPainterPath hole;
    hole.addEllipse(centre, 1.7, 1.7);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(gear.subtracted(hole));
}

// One segment of the tab pair: the left tab rounds its left corners, the right tab its
// right ones and leaves out its left border, which the left tab's right border provides.
QImage Tab(bool selected, bool leftSegment) {
    return Strip(100, 23, 4, [&](QPainter& p, int w, int h, int i) {
        const BoxLook look = selected ? AccentLook(i, true) : NeutralLook(i);
        const unsigned corners = leftSegment ? (1u << Qt::TopLeftCorner) | (1u << Qt::BottomLeftCorner)
                                             : (1u << Qt::TopRightCorner) | (1u << Qt::BottomRightCorner);
        const QRectF r = leftSegment ? QRectF(0, 0, w, h) : QRectF(-1, 0, w + 1, h);
        RoundedBox(p, r, 3, look, corners);
    });
}

QImage FilterButton() {
    return Strip(77, 24, 4, [](QPainter& p, int w, int h, int i) {
        RoundedBox(p, QRectF(0, 0, w, h), 3, NeutralLook(i));
        const QColor glyph = static_cast<State>(i) == State::Disabled ? kGlyphDisabled
                             : static_cast<State>(i) == State::Normal ? kGlyph
                                                                      : kAccent;
        Funnel(p, QRectF(18, 7, 10, 10), glyph);
    });
}

QImage PushButton(int w, int h, bool accent) {
    return Strip(w, h, 4, [accent](QPainter& p, int bw, int bh, int i) {
        RoundedBox(p, QRectF(0, 0, bw, bh), 3, accent ? AccentLook(i, false) : NeutralLook(i));
    });
}

// Check and radio boxes: `ticked` draws the mark; `look` is the box's state.
const QColor kBoxEdge{0xa9, 0xb2, 0xbc};

void CheckBox(QPainter& p, qreal size, bool ticked, State look) {
    const bool off = look == State::Disabled;
    const BoxLook box = ticked ? BoxLook{AccentFor(look), AccentFor(look)}
                               : BoxLook{off ? kFaceDisabled : look == State::Pressed ? kFacePressed : kWhite,
                                         off ? kEdgeDisabled : look == State::Normal ? kBoxEdge : kAccent};
    RoundedBox(p, QRectF(0, 0, size, size), 2, box);
    if (ticked) CheckMark(p, QRectF(size * 0.24, size * 0.3, size * 0.52, size * 0.4), kWhite, size / 8.5);
}

void RadioBox(QPainter& p, qreal size, bool ticked, State look) {
    const bool off = look == State::Disabled;
    const QColor edge = off ? kEdgeDisabled : (ticked || look != State::Normal) ? kAccent : kBoxEdge;
    const QColor face = off ? kFaceDisabled : look == State::Pressed ? kFacePressed : kWhite;
    p.setPen(Qt::NoPen);
    p.setBrush(edge);
    p.drawEllipse(QRectF(0, 0, size, size));
    p.setBrush(face);
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    if (ticked) {
        p.setBrush(off ? kAccentDisabled : kAccent);
        const qreal dot = size * 0.46;
        p.drawEllipse(QRectF((size - dot) / 2, (size - dot) / 2, dot, dot));
    }
}

QImage BoxStrip(int size, bool radio, bool ticked) {
    return Strip(size, size, 4, [=](QPainter& p, int, int, int i) {
        radio ? RadioBox(p, size, ticked, static_cast<State>(i)) : CheckBox(p, size, ticked, static_cast<State>(i));
    });
}

// The scroll bar's line arrows: a 9 × 12 bordered box with a 5-pixel triangle, in the
// four states, and a transparent row below it that keeps the track off the box. The down
// arrow is the up arrow upside down.
QImage ScrollArrow(bool down) {
    const QImage up = Strip(9, 13, 4, [](QPainter& p, int w, int, int i) {
        const auto state = static_cast<State>(i);
        const BoxLook look = state == State::Pressed ? AccentLook(i, false) : NeutralLook(i);
        RoundedBox(p, QRectF(0, 0, w, 12), 2, look);
        const QColor glyph = state == State::Pressed    ? kWhite
                             : state == State::Disabled ? kGlyphDisabled
                             : state == State::Hover    ? kAccent
                                                        : kGlyph;
        // Whole pixels: rows of 1, 3 and 5 around the middle column.
        for (int row = 0; row < 3; ++row) p.fillRect(4 - row, 4 + row, 1 + 2 * row, 1, glyph);
    });
    return down ? up.mirrored(false, true) : up;
}

// A 9-pixel-wide rounded bar; the skins keep its 4-pixel ends and stretch the middle.
QImage ScrollPiece(int h, const QColor& color) {
    return Picture(9, h, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(0.5, 0, 8, h), 4, 4);
    });
}

QImage TitleLogo() {
    return Picture(16, 16, [](QPainter& p) {
        Shield(p, QRectF(1.5, 0.5, 13, 15), QColor(0xf2, 0xf5, 0xf9));
        CheckMark(p, QRectF(5, 6, 6, 4.5), kAccent, 1.6);
    });
}

}  // namespace

void DrawPatchdeskArt(ArtWriter& out) {
    const std::string dir = "patchdesk/";
    out.Png(dir + "200.png", TitleLogo());
    out.Png(dir + "201.png", TitleButton(MinGlyph));
    out.Png(dir + "202.png", TitleButton(CloseGlyph));
    out.Png(dir + "203.png", TitleButton(GearGlyph));

    out.Png(dir + "210.png", Tab(false, true));
    out.Png(dir + "211.png", Tab(true, true));
    out.Png(dir + "212.png", Tab(false, false));
    out.Png(dir + "213.png", Tab(true, false));
    out.Png(dir + "214.png", FilterButton());

    out.Png(dir + "220.png", PushButton(80, 30, true));
    out.Png(dir + "221.png", PushButton(64, 24, false));
    out.Png(dir + "230.png", Picture(8, 32, [](QPainter& p) {
                p.fillRect(0, 0, 8, 32, kWhite);
                p.fillRect(0, 0, 3, 32, kAccent);
            }));

    // The list's boxes: the tick box shows ticked first, the radio box unticked first.
    out.Png(dir + "240.png", Strip(15, 15, 2, [](QPainter& p, int, int, int i) {
                CheckBox(p, 15, i == 0, State::Normal);
            }));
    out.Png(dir + "241.png", Strip(15, 15, 2, [](QPainter& p, int, int, int i) {
                RadioBox(p, 15, i == 1, State::Normal);
            }));
    out.Png(dir + "242.png", ScrollPiece(20, QColor(0xe2, 0xe5, 0xe9)));
    out.Png(dir + "243.png", ScrollPiece(30, QColor(0xb4, 0xbc, 0xc6)));
    out.Png(dir + "244.png", ScrollArrow(false));
    out.Png(dir + "245.png", ScrollArrow(true));

    out.Png(dir + "250.png", BoxStrip(13, false, false));
    out.Png(dir + "251.png", BoxStrip(13, false, true));
    out.Png(dir + "252.png", BoxStrip(13, true, false));
    out.Png(dir + "253.png", BoxStrip(13, true, true));
}

}  // namespace artgen
