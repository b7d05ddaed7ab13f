/*
 * Draws small interface pictures with QPainter and writes them as PNG or ICO files under a root
 * folder. Painters work in logical units: Strip and Picture make an image enlarged by the shared
 * scale, scale the painter to match and then call the given function. The scale must therefore be
 * set before drawing and stay the same until Png, which puts it in the file name. A failed write
 * clears the writer's ok_ flag, while the return value tells about the single file.
 */
#include "art_kit.h"

#include <cstdio>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainterPath>

namespace artgen {

namespace {

// A rectangle path whose selected corners are rounded with `radius`.
QPainterPath RoundedPath(const QRectF& r, qreal radius, unsigned corners) {
    // Each corner is one bit, at the position of its Qt::Corner value. With corners = 3, bits 0
    // and 1 round the top left and top right, and the bottom corners get radius 0.
    auto rad = [&](Qt::Corner c) { return (corners & (1u << c)) ? radius : 0.0; };
    const qreal tl = rad(Qt::TopLeftCorner), tr = rad(Qt::TopRightCorner);
    const qreal bl = rad(Qt::BottomLeftCorner), br = rad(Qt::BottomRightCorner);
    QPainterPath path;
    // Runs clockwise from the top edge. Qt measures angles counterclockwise from three o'clock, so
    // each arc starts where the last line ended and sweeps by -90. A corner of radius 0 skips its
    // arc, and the lines then meet in a sharp corner.
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    if (tr > 0) path.arcTo(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr, 90, -90);
    path.lineTo(r.right(), r.bottom() - br);
    if (br > 0) path.arcTo(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br, 0, -90);
    path.lineTo(r.left() + bl, r.bottom());
    if (bl > 0) path.arcTo(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl, 270, -90);
    path.lineTo(r.left(), r.top() + tl);
    if (tl > 0) path.arcTo(r.left(), r.top(), 2 * tl, 2 * tl, 180, -90);
    path.closeSubpath();
    return path;
}

// Shared by the drawing functions and the file names, so it holds for everything made until it is
// changed.
int g_scale = 1;

QImage Blank(int w, int h) {
    // Premultiplied is the format QPainter blends into efficiently. The size is in device pixels:
    // 16 by 16 at scale 2 gives 32 by 32.
    QImage image(w * g_scale, h * g_scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

void SetScale(int scale) { g_scale = scale; }
int Scale() { return g_scale; }

// Paints the states side by side in one image, in index order from the left. With w = 20, state 2
// starts at x = 40, yet its painter still sees an origin of 0.
QImage Strip(int w, int h, int count, const StatePainter& paint) {
    QImage image = Blank(w * count, h);
    QPainter p(&image);
    p.scale(g_scale, g_scale);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < count; ++i) {
        // Save and restore undo the shift, the clip and whatever the callback changes, so each
        // state starts from the same painter.
        p.save();
        p.translate(i * w, 0);
        // The clip keeps a shape that is too wide from running into the neighbouring state.
        p.setClipRect(0, 0, w, h);
        paint(p, w, h, i);
        p.restore();
    }
    // The painter has to let go of the image before it is converted.
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The single-picture form of Strip, without a clip of its own and with smoothed text.
QImage Picture(int w, int h, const std::function<void(QPainter&)>& paint) {
    QImage image = Blank(w, h);
    QPainter p(&image);
    p.scale(g_scale, g_scale);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paint(p);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

void RoundedBox(QPainter& p, const QRectF& r, qreal radius, const BoxLook& look, unsigned corners) {
    // Two filled shapes instead of a stroked one: the border then covers whole pixels.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(look.edge);
    p.drawPath(RoundedPath(r, radius, corners));
    p.setBrush(look.fill);
    // The inner shape is inset by one unit on each side and its radius shrinks by one, so the
    // border stays even around the curve. A 20 by 20 box with radius 4 gets an 18 by 18 fill with
    // radius 3. The edge colour lies under the fill too, so a translucent fill lets it show
    // through.
    p.drawPath(RoundedPath(r.adjusted(1, 1, -1, -1), qMax<qreal>(0, radius - 1), corners));
    p.restore();
}

void CheckMark(QPainter& p, const QRectF& r, const QColor& color, qreal width) {
    p.save();
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    // The three points are fractions of the rectangle, so the mark stretches with it. The round
    // caps reach half the pen width beyond it.
    path.moveTo(r.left(), r.top() + r.height() * 0.55);
    path.lineTo(r.left() + r.width() * 0.38, r.bottom());
    path.lineTo(r.right(), r.top());
    p.drawPath(path);
    p.restore();
}

void Funnel(QPainter& p, const QRectF& r, const QColor& color) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // stem is half the width of the neck, so the neck takes up 36 percent of the rectangle.
    const qreal cx = r.center().x(), stem = r.width() * 0.18;
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right(), r.top());
    path.lineTo(cx + stem, r.top() + r.height() * 0.5);
    path.lineTo(cx + stem, r.bottom() - r.height() * 0.12);
    // The left side goes down to the bottom while the right side stops 12 percent of the height
    // above it, which gives the spout its slanted end.
    path.lineTo(cx - stem, r.bottom());
    path.lineTo(cx - stem, r.top() + r.height() * 0.5);
    path.closeSubpath();
    p.drawPath(path);
    p.restore();
}

void Shield(QPainter& p, const QRectF& r, const QColor& fill) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    const qreal x = r.left(), y = r.top(), w = r.width(), h = r.height();
    QPainterPath path;
    path.moveTo(x + w / 2, y);
    // The four curves go clockwise from the top centre: right shoulder, right side to the tip,
    // left side, left shoulder. The left control points mirror the right ones (0.82 and 0.18, 0.7
    // and 0.3), so a change on one side needs its counterpart on the other.
    path.cubicTo(x + w * 0.7, y + h * 0.1, x + w * 0.85, y + h * 0.12, x + w, y + h * 0.12);
    path.cubicTo(x + w, y + h * 0.55, x + w * 0.82, y + h * 0.82, x + w / 2, y + h);
    path.cubicTo(x + w * 0.18, y + h * 0.82, x, y + h * 0.55, x, y + h * 0.12);
    path.cubicTo(x + w * 0.15, y + h * 0.12, x + w * 0.3, y + h * 0.1, x + w / 2, y);
    path.closeSubpath();
    p.drawPath(path);
    p.restore();
}

bool ArtWriter::Write(const std::string& relative, const QByteArray& bytes) {
    const QString path = QString::fromStdString(root_ + "/" + relative);
    // Creates the missing folders. The result is not looked at, because opening the file fails if
    // the folder is not there.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A short write counts as a failure as well. ok_ is not set back to true by later successes
    // here.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "artgen: cannot write %s\n", qPrintable(path));
        ok_ = false;
        return false;
    }
    ++written_;
    return true;
}

bool ArtWriter::Png(const std::string& relative, const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        std::fprintf(stderr, "artgen: cannot encode %s\n", relative.c_str());
        ok_ = false;
        return false;
    }
    if (g_scale == 1) return Write(relative, bytes);
    const size_t dot = relative.rfind('.');
    return Write(relative.substr(0, dot) + "@" + std::to_string(g_scale) + "x" + relative.substr(dot), bytes);
}

bool ArtWriter::Ico(const std::string& relative, const std::vector<QImage>& images) {
    // ICONDIR, one ICONDIRENTRY per image, then the PNG data of each (PNG entries are valid
    // in icon files since Windows Vista and read by Qt and every Linux loader).
    std::vector<QByteArray> pngs;
    for (const QImage& image : images) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        pngs.push_back(bytes);
    }
    QByteArray out;
    // Icon files are little-endian: 0x0120 is written as 20 01, and u32 writes its low half first.
    auto u16 = [&out](unsigned v) { out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto u32 = [&u16](unsigned v) { u16(v & 0xFFFF), u16(v >> 16); };
    u16(0), u16(1), u16(static_cast<unsigned>(images.size()));
    // The data begins after the 6-byte header and the 16 bytes of each entry, so with two images
    // the first PNG starts at byte 38.
    unsigned offset = 6 + 16 * static_cast<unsigned>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const int w = images[i].width(), h = images[i].height();
        out.append(char(w >= 256 ? 0 : w)).append(char(h >= 256 ? 0 : h));  // 0 means 256
        out.append(char(0)).append(char(0));                                // no palette
        // One colour plane and 32 bits per pixel.
        u16(1), u16(32);
        u32(static_cast<unsigned>(pngs[i].size())), u32(offset);
        // Moves on to where the next PNG will lie. This holds only because the PNGs are appended
        // below in the same order as the entries, with nothing in between.
        offset += static_cast<unsigned>(pngs[i].size());
    }
    for (const QByteArray& png : pngs) out.append(png);
    return Write(relative, out);
}

}  // namespace artgen
