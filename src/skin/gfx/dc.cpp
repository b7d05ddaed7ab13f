/*
 * Draws GDI and GDI+ style shapes and pictures onto an image through one QPainter. Clip, transform
 * and render hints live in the painter, while font, colors, background mode and origin live in
 * members, so SaveDC and RestoreDC must move both stacks together. Drawing calls that alter the
 * pen, brush, hints, opacity or composition mode do so between a painter save and restore, which
 * keeps the change from reaching later calls.
 */
#include "skin/gfx/dc.h"

#include <QLinearGradient>

#include "skin/gfx/bk_bitmap.h"

namespace skin {

Dc::Dc(QImage& target)
    : painter_(&target), dense_(target.devicePixelRatio() >= 1.5), width_(target.width()), height_(target.height()) {}

Dc::~Dc() {
    if (painter_.isActive()) painter_.end();
}

// One font shared by all contexts, built on first use; the static keeps the returned pointer valid
// after the call.
HFont Dc::StockFont() {
    static const BkFont stock = MakeBkFont(L"Sans Serif", -12, 400, false, false, true);
    return &stock;
}

const QFont& Dc::Font() const { return (font_ ? font_ : StockFont())->qfont; }

// The answer is never null: with nothing selected it is the stock font, so handing it back later
// restores the same look.
HFont Dc::SelectFont(HFont font) {
    HFont old = font_ ? font_ : StockFont();
    font_ = font;
    return old;
}

COLORREF Dc::SetTextColor(COLORREF color) {
    COLORREF old = textColor_;
    textColor_ = color;
    return old;
}

COLORREF Dc::SetBkColor(COLORREF color) {
    COLORREF old = bkColor_;
    bkColor_ = color;
    return old;
}

int Dc::SetBkMode(int mode) {
    int old = bkMode_;
    bkMode_ = mode;
    return old;
}

void Dc::SelectClipRegion(const QRegion* region) {
    if (!region) {
        painter_.setClipping(false);
        return;
    }
    painter_.setClipRegion(*region);
}

void Dc::SelectClipRect(const Rect& rect) { painter_.setClipRect(rect.ToQRect()); }

// With clipping off there is no region to narrow, so the rect alone becomes the clip.
void Dc::IntersectClipRect(const Rect& rect) {
    if (painter_.hasClipping())
        painter_.setClipRect(rect.ToQRect(), Qt::IntersectClip);
    else
        painter_.setClipRect(rect.ToQRect());
}

void Dc::SetClipPath(const QPainterPath& path) {
    painter_.setClipPath(path, painter_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

int Dc::SaveDC() {
    painter_.save();
    // Pushed along with the painter's own save, so both stacks keep the same depth. The new depth
    // is the level, counted from 1.
    saved_.push_back({font_, textColor_, bkColor_, bkMode_, origin_});
    return static_cast<int>(saved_.size());
}

void Dc::RestoreDC(int level) {
    if (saved_.empty()) return;
    // Negative levels count from the top: with three states saved, -1 means level 3 and -2 means
    // level 2, which pops two states. Level 0 and levels beyond the stack are ignored.
    int target = level < 0 ? static_cast<int>(saved_.size()) + level + 1 : level;
    if (target < 1 || target > static_cast<int>(saved_.size())) return;
    while (static_cast<int>(saved_.size()) >= target) {
        // This refers into the vector, so the fields are copied out before pop_back ends its life.
        const Saved& s = saved_.back();
        font_ = s.font;
        textColor_ = s.textColor;
        bkColor_ = s.bkColor;
        bkMode_ = s.bkMode;
        origin_ = s.origin;
        saved_.pop_back();
        painter_.restore();
    }
}

void Dc::FillSolidRect(const Rect& rect, COLORREF color) {
    if (rect.IsEmpty()) return;
    painter_.fillRect(rect.ToQRect(), ToQColor(color));
}

void Dc::FillRectAlpha(const Rect& rect, COLORREF color, int alpha) {
    if (rect.IsEmpty()) return;
    // Only the low byte of alpha counts: 256 turns into 0 and -1 into 255.
    painter_.fillRect(rect.ToQRect(), ToQColor(color, alpha & 0xFF));
}

void Dc::FrameRect(const Rect& rect, COLORREF color) {
    if (rect.IsEmpty()) return;
    QColor c = ToQColor(color);
    int w = rect.Width(), h = rect.Height();
    painter_.fillRect(QRect(rect.left, rect.top, w, 1), c);
    // Right and bottom lie one past the rect, so the last row is bottom - 1 and the last column
    // right - 1.
    painter_.fillRect(QRect(rect.left, rect.bottom - 1, w, 1), c);
    painter_.fillRect(QRect(rect.left, rect.top, 1, h), c);
    painter_.fillRect(QRect(rect.right - 1, rect.top, 1, h), c);
}

static QPen ToQPen(const Pen& pen) {
    if (pen.style == PS_NULL) return QPen(Qt::NoPen);
    QPen p(ToQColor(pen.color));
    p.setWidth(pen.width > 1 ? pen.width : 0);  // 0 = cosmetic one-pixel pen
    switch (pen.style) {
        case PS_DASH: p.setStyle(Qt::DashLine); break;
        case PS_DOT: p.setStyle(Qt::DotLine); break;
        case PS_DASHDOT: p.setStyle(Qt::DashDotLine); break;
        case PS_DASHDOTDOT: p.setStyle(Qt::DashDotDotLine); break;
        default: p.setStyle(Qt::SolidLine); break;
    }
    // Qt's default square cap would lengthen a line by half the pen's width at each end.
    p.setCapStyle(Qt::FlatCap);
    return p;
}

void Dc::DrawLine(int x1, int y1, int x2, int y2, const Pen& pen) {
    // With its end point left out, a line of no length has no pixels.
    if (x1 == x2 && y1 == y2) return;
    painter_.save();
    // SetSmoothing may have left anti-aliasing on, which would blur the line.
    painter_.setRenderHint(QPainter::Antialiasing, false);
    // A flat cap leaves out the end point, as GDI's LineTo does.
    painter_.setPen(ToQPen(pen));
    painter_.drawLine(QPoint(x1, y1), QPoint(x2, y2));
    painter_.restore();
}

void Dc::DrawRectangle(const Rect& rect, const Pen& pen, COLORREF fill) {
    // Zero corner sizes select the square, unsmoothed branch of DrawRoundRect.
    DrawRoundRect(rect, 0, 0, pen, fill);
}

void Dc::DrawRoundRect(const Rect& rect, int ellipseW, int ellipseH, const Pen& pen, COLORREF fill) {
    if (rect.IsEmpty()) return;
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing, ellipseW > 0 && ellipseH > 0);
    painter_.setPen(ToQPen(pen));
    painter_.setBrush(fill == CLR_INVALID ? QBrush(Qt::NoBrush) : QBrush(ToQColor(fill)));
    // GDI's outline lies inside the rect: the pen runs along the pixel centres.
    QRectF r(rect.left + 0.5, rect.top + 0.5, rect.Width() - 1, rect.Height() - 1);
    // The ellipse sizes are full diameters while Qt takes radii, so 8 by 6 gives radii 4 and 3. If
    // either size is zero the corners stay square.
    if (ellipseW > 0 && ellipseH > 0)
        painter_.drawRoundedRect(r, ellipseW / 2.0, ellipseH / 2.0);
    else
        painter_.drawRect(r);
    painter_.restore();
}

void Dc::GradientFill(const Rect& rect, COLORREF from, COLORREF to, bool vertical) {
    if (rect.IsEmpty()) return;
    // Pixel i of n takes from + (to - from) * i / n, so the stops lie on the first and
    // one past the last pixel centre.
    QPointF start = vertical ? QPointF(0, rect.top + 0.5) : QPointF(rect.left + 0.5, 0);
    // For left 0 and right 4 the stops are 0.5 and 4.5. The four pixel centres then take 0, 1/4,
    // 1/2 and 3/4 of the way, and the end color itself is not reached.
    QPointF stop = vertical ? QPointF(0, rect.bottom + 0.5) : QPointF(rect.right + 0.5, 0);
    QLinearGradient g(start, stop);
    g.setColorAt(0, ToQColor(from));
    g.setColorAt(1, ToQColor(to));
    painter_.fillRect(rect.ToQRect(), g);
}

void Dc::StretchBlt(const Rect& dst, const QImage& src, const Rect& srcRect, bool halftone) {
    if (dst.IsEmpty() || srcRect.IsEmpty() || src.isNull()) return;
    painter_.save();
    // Source mode overwrites the target, alpha included, instead of blending over it.
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, halftone);
    painter_.drawImage(dst.ToQRect(), src, srcRect.ToQRect());
    painter_.restore();
}

void Dc::TransparentBlt(const Rect& dst, const QImage& src, const Rect& srcRect, COLORREF key) {
    if (dst.IsEmpty() || srcRect.IsEmpty() || src.isNull()) return;
    // Keying is done on the unscaled source pixels, before stretching can mix the key color with
    // its neighbours. The source's own alpha is lost: pixels come out either clear or opaque.
    painter_.drawImage(dst.ToQRect(), MakeColorKeyed(src.copy(srcRect.ToQRect()), key));
}

void Dc::AlphaBlend(const Rect& dst, const QImage& src, const Rect& srcRect, int constAlpha,
                    bool perPixel) {
    if (dst.IsEmpty() || srcRect.IsEmpty() || src.isNull() || constAlpha <= 0) return;
    painter_.save();
    // Replaces the painter's opacity until the restore; 128 gives about 0.5, and values above 255
    // act as 255.
    if (constAlpha < 255) painter_.setOpacity(constAlpha / 255.0);
    // AlphaBlend stretches without smoothing (COLORONCOLOR).
    if (perPixel || !src.hasAlphaChannel()) {
        painter_.drawImage(dst.ToQRect(), src, srcRect.ToQRect());
    } else {
        // The source has alpha that the caller wants ignored, so its part is made opaque and only
        // constAlpha weighs the blend.
        QImage opaque = src.copy(srcRect.ToQRect()).convertToFormat(QImage::Format_RGB32);
        painter_.drawImage(dst.ToQRect(), opaque);
    }
    painter_.restore();
}

void Dc::DrawImage(const Rect& dst, const QImage& src, const Rect& srcRect, int constAlpha) {
    if (dst.IsEmpty() || srcRect.IsEmpty() || src.isNull() || constAlpha <= 0) return;
    painter_.save();
    if (constAlpha < 255) painter_.setOpacity(constAlpha / 255.0);
    const bool sameSize = dst.Width() == srcRect.Width() && dst.Height() == srcRect.Height();
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, !sameSize);
    // Without scaling no neighbours are sampled, and a source rect covering the whole image has
    // none, so both cases skip the copy.
    if (sameSize || srcRect == Rect{0, 0, src.width(), src.height()}) {
        painter_.drawImage(dst.ToQRect(), src, srcRect.ToQRect());
    } else {
        // Smoothing samples beyond the source rect's edges; a copy keeps neighbours out.
        painter_.drawImage(dst.ToQRect(), src.copy(srcRect.ToQRect()));
    }
    painter_.restore();
}

void Dc::DrawImagePoints(const QImage& src, const Rect& srcRect, const QPointF points[3]) {
    if (srcRect.IsEmpty() || src.isNull()) return;
    // The affine map that sends the source rect's corners onto the three points.
    qreal w = srcRect.Width(), h = srcRect.Height();
    // The first pair maps one source pixel to the right, the second one pixel down. A 10 by 20
    // source with points (0, 0), (20, 0) and (0, 20) is doubled in width and keeps its height.
    QTransform t((points[1].x() - points[0].x()) / w, (points[1].y() - points[0].y()) / w,
                 (points[2].x() - points[0].x()) / h, (points[2].y() - points[0].y()) / h,
                 points[0].x(), points[0].y());
    painter_.save();
    // Combined with the current transform rather than replacing it, so the viewport origin and any
    // rotation still apply.
    painter_.setTransform(t, true);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Drawn at (0, 0) because the map is built from the source rect's size, not its position.
    painter_.drawImage(QRectF(0, 0, w, h), src, srcRect.ToQRect());
    painter_.restore();
}

void Dc::FillPath(const QPainterPath& path, QColor color) {
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.fillPath(path, color);
    painter_.restore();
}

void Dc::StrokePath(const QPainterPath& path, QColor color, qreal width) {
    painter_.strokePath(path, QPen(color, width));  // smoothed as SetSmoothing says
}

void Dc::RotateAt(qreal degrees, QPointF center) {
    // The steps act on points in reverse: the center moves to zero, the turn is made, and the
    // center moves back. Around (10, 10), 90 degrees takes (20, 10) to (10, 20). Repeated calls
    // add up until ResetTransform.
    painter_.translate(center);
    painter_.rotate(degrees);
    painter_.translate(-center);
}

void Dc::ResetTransform() {
    // The viewport origin is not part of the GDI+ world transform.
    painter_.resetTransform();
    // The reset also wiped the origin's shift, so it is put back; otherwise scrolled content would
    // jump to the target's corner.
    painter_.translate(origin_.x, origin_.y);
}

}  // namespace skin
