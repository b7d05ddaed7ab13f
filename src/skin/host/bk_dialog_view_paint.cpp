// Painting: the trees into the back buffer (only where something changed), the frame skin
// and the border line, and the buffer onto the window.
#include <QPaintEvent>
#include <QPainter>

#include "skin/gfx/dc.h"
#include "skin/host/bk_dialog_view.h"
#include "skin/host/bk_frame_shape.h"
#include "skin/skins/bk_skin_registry.h"
#include "skin/style/bk_font_pool.h"

namespace skin {

namespace {

// Areas no element covers keep nothing of their last picture.
void ClearArea(QPainter& p, const QRegion* clip, const QRect& client, bool transparent) {
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const QColor empty = transparent ? QColor(Qt::transparent) : QColor(Qt::black);
    if (clip)
        for (const QRect& r : *clip) p.fillRect(r, empty);
    else
        p.fillRect(client, empty);
    p.restore();
}

// A thin line along the cut outline, so the frameless window has an edge.
void DrawBorder(QPainter& p, QSize size) {
    const auto pts = FrameBorderPoints(size.width(), size.height());
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor::fromRgba(kFrameBorderArgb), 1.0));
    // On a dense screen the pixel-wide line is centred on the middle of its pixels, or half
    // of it would fall outside the window at the right and bottom edges.
    if (p.device()->devicePixelRatio() > 1) p.translate(0.5, 0.5);
    p.drawPolyline(pts.data(), static_cast<int>(pts.size()));
    p.restore();
}

}  // namespace

void CBkDialogView::PaintBuffer() {
    if (resetClip_) {
        hasClip_ = false;
        clip_ = QRegion();
    }
    if (!dirty_ || buffer_.isNull()) return;
    {
        Dc dc(buffer_);
        dc.SelectFont(BkFontPool::Instance().Get(0));
        dc.SetBkMode(TRANSPARENT);
        if (hasClip_) dc.SelectClipRegion(&clip_);
        const Rect client{0, 0, width(), height()};
        const QRegion* region = hasClip_ ? &clip_ : nullptr;
        ClearArea(dc.Painter(), region, client.ToQRect(), layer_.IsLayered());
        if (!layer_.frameSkin.empty()) {
            if (CBkSkinBase* frame = BkSkinRegistry::Instance().Get(layer_.frameSkin)) frame->Draw(dc, client, 0);
        }
        for (CBkDialog* tree : {header_.get(), body_.get(), footer_.get()}) tree->PaintIfDirty(dc, region);
        PaintFocusRing(dc);
        if (!layer_.IsChild() && drawBorder_ && isWindow() && !(paintHook_ && paintHook_->DrawFrameBorder(dc, client)))
            DrawBorder(dc.Painter(), size());
    }
    if (paintHook_) paintHook_->AfterPaint(buffer_);
    hasClip_ = false;
    clip_ = QRegion();
    dirty_ = resetClip_ = false;
}

QImage CBkDialogView::Render() {
    if (buffer_.isNull() || buffer_.size() != size() * devicePixelRatioF()) LayoutTrees();
    PaintBuffer();
    return buffer_;
}

void CBkDialogView::paintEvent(QPaintEvent* e) {
    PaintBuffer();
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const qreal dpr = buffer_.devicePixelRatio();
    for (const QRect& r : e->region()) p.drawImage(r, buffer_, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
    base::paintEvent(e);
}

void CBkDialogView::resizeEvent(QResizeEvent* e) {
    LayoutTrees();
    if (roundFrame_ && isWindow() && !layer_.IsChild() && !isMinimized() && width() > 0 && height() > 0)
        setMask(RoundRectFrameMask(size()));
    base::resizeEvent(e);
}

}  // namespace skin
