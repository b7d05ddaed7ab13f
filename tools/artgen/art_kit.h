#pragma once
// Shared pieces of the art generator: the palette every picture takes its colors from,
// state strips, rounded boxes with crisp 1-pixel borders, and the writers for PNG and ICO.
#include <functional>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>

namespace artgen {

// One accent for both programs; everything else is a gray.
namespace palette {
inline const QColor kAccent{0x37, 0x5c, 0x8a};
inline const QColor kAccentHover{0x44, 0x70, 0x9f};
inline const QColor kAccentPressed{0x2c, 0x4a, 0x70};
inline const QColor kAccentDisabled{0xb7, 0xc5, 0xd6};
inline const QColor kAccentPale{0xd5, 0xde, 0xe9};      // selected but disabled
inline const QColor kAccentPaleEdge{0xc3, 0xd0, 0xdf};
inline const QColor kWhite{0xff, 0xff, 0xff};
inline const QColor kFaceHover{0xf3, 0xf6, 0xfa};
inline const QColor kFacePressed{0xe6, 0xeb, 0xf1};
inline const QColor kFaceDisabled{0xf7, 0xf7, 0xf7};
inline const QColor kEdge{0xc8, 0xcd, 0xd3};
inline const QColor kEdgeHover{0xa9, 0xb8, 0xca};
inline const QColor kEdgeDisabled{0xdd, 0xdd, 0xdd};
inline const QColor kGlyph{0x7a, 0x84, 0x8e};
inline const QColor kGlyphDark{0x33, 0x3a, 0x42};
inline const QColor kGlyphDisabled{0xc5, 0xcb, 0xd1};
inline const QColor kText{0x33, 0x33, 0x33};
}  // namespace palette

// The four looks of a control, in the order the skins index them.
enum class State { Normal, Hover, Pressed, Disabled };
inline constexpr State kFourStates[] = {State::Normal, State::Hover, State::Pressed, State::Disabled};

// Fill and border of a box in one state.
struct BoxLook {
    QColor fill;
    QColor edge;
};

// The scale pictures are drawn at: 1, or 2 for the "@2x" copies that high-density screens
// show. Every size below stays in the pictures' own pixels; the painter scales.
void SetScale(int scale);
int Scale();

// Draws one state image of `w` × `h` into a painter whose origin is the image's corner.
using StatePainter = std::function<void(QPainter&, int w, int h, int index)>;

// A transparent strip of `count` images of w × h, image i drawn by `paint(…, i)`.
QImage Strip(int w, int h, int count, const StatePainter& paint);
// A single transparent picture.
QImage Picture(int w, int h, const std::function<void(QPainter&)>& paint);

// A rounded box with a 1-pixel border laid on the pixel grid: the border's outer edge is the
// picture's edge. `corners` selects which corners are rounded (Qt::Corner bits, 0xF = all).
void RoundedBox(QPainter& p, const QRectF& r, qreal radius, const BoxLook& look, unsigned corners = 0xF);

// A check mark inside `r`, and a down-pointing funnel.
void CheckMark(QPainter& p, const QRectF& r, const QColor& color, qreal width);
void Funnel(QPainter& p, const QRectF& r, const QColor& color);
// A shield outline filled with `fill`.
void Shield(QPainter& p, const QRectF& r, const QColor& fill);

// Writes pictures under one output folder and lists what it wrote.
class ArtWriter {
public:
    explicit ArtWriter(std::string root) : root_(std::move(root)) {}
    // Writes `image` as PNG to "<root>/<relative>" ("<name>@2x.png" at scale 2); false (and
    // a message) on failure.
    bool Png(const std::string& relative, const QImage& image);
    // Writes an icon file holding one PNG-compressed entry per image.
    bool Ico(const std::string& relative, const std::vector<QImage>& images);
    int Written() const { return written_; }
    bool Ok() const { return ok_; }

private:
    bool Write(const std::string& relative, const QByteArray& bytes);
    std::string root_;
    int written_ = 0;
    bool ok_ = true;
};

}  // namespace artgen
