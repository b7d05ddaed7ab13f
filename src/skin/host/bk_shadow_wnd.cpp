/*
 * Keeps a separate translucent window aligned with a frame window and fills it with a shadow
 * picture. CreateFor checks the conditions and builds the window, which then listens to the frame
 * through an event filter. Frame events lead to Follow, which hides, repaints, moves or shows the
 * shadow, and paintEvent copies the stored picture. The picture is rebuilt only when the frame's
 * size changes.
 */
#include "skin/host/bk_shadow_wnd.h"

#include <xcb/xcb.h>

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <string>

#include "skin/gfx/dc.h"
#include "skin/skins/bk_skin_registry.h"

namespace skin {

namespace {
constexpr char kShadowSkin[] = "dlg_shadow";
}

bool CompositorRunning() {
    // Without a Qt application or an X11 connection, as on another platform plugin, the answer is
    // false and CreateFor makes no shadow.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return false;
    xcb_connection_t* c = x11->connection();
    // A compositing manager owns the selection _NET_WM_CM_S<screen>.
    const std::string name = "_NET_WM_CM_S0";
    // The argument 1 asks for the atom only if it already exists, so a name nobody has registered
    // comes back as XCB_ATOM_NONE instead of being created.
    auto atomReply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, name.size(), name.c_str()), nullptr);
    if (!atomReply) return false;
    const xcb_atom_t atom = atomReply->atom;
    free(atomReply);
    if (atom == XCB_ATOM_NONE) return false;
    // The reply is allocated by xcb and must be freed here; it may be null on failure, which free
    // accepts.
    auto owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom), nullptr);
    const bool running = owner && owner->owner != XCB_NONE;
    free(owner);
    return running;
}

std::unique_ptr<CShadowWnd> CShadowWnd::CreateFor(QWidget* frame, int size, IShadowPaintHook* hook) {
    // A hook can stand in for the skin, but the compositor is needed in both cases.
    if (!frame || (!hook && !BkSkinRegistry::Instance().Get(kShadowSkin)) || !CompositorRunning()) return nullptr;
    return std::unique_ptr<CShadowWnd>(new CShadowWnd(frame, size, hook));
}

// The window has no Qt parent, so the unique_ptr from CreateFor owns it. It stays hidden until a
// frame event calls Follow.
CShadowWnd::CShadowWnd(QWidget* frame, int size, IShadowPaintHook* hook)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      frame_(frame), size_(size), hook_(hook) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    frame->installEventFilter(this);
}

CShadowWnd::~CShadowWnd() {
    if (frame_) frame_->removeEventFilter(this);
}

QImage CShadowWnd::PaintShadowImage(QSize frameSize, int size, IShadowPaintHook* hook) {
    QImage image(frameSize + QSize(2 * size, 2 * size), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    Dc dc(image);
    const QRect all(QPoint(0, 0), image.size());
    // False from the hook means its picture is finished; true lets the skin be drawn over what the
    // hook has painted.
    if (hook && !hook->PaintShadow(dc, all)) return image;
    CBkSkinBase* skin = BkSkinRegistry::Instance().Get(kShadowSkin);
    if (!skin) return image;
    // Eight pieces: corners of (skin width - 2) / 2 pixels, stretched edges, an empty centre.
    const Size s = skin->GetSize();
    // The corner size comes from the width alone and serves both directions: a skin 42 pixels wide
    // gives c = 20 and leaves a 2-pixel strip to stretch along the top and bottom.
    const int c = std::max(0, (s.cx - 2) / 2);
    const int w = image.width(), h = image.height();
    const int sw = s.cx, sh = s.cy;
    const Rect pieces[8][2] = {
        {{0, 0, c, c}, {0, 0, c, c}},
        {{w - c, 0, w, c}, {sw - c, 0, sw, c}},
        {{0, h - c, c, h}, {0, sh - c, c, sh}},
        {{w - c, h - c, w, h}, {sw - c, sh - c, sw, sh}},
        {{c, 0, w - c, c}, {c, 0, sw - c, c}},
        {{c, h - c, w - c, h}, {c, sh - c, sw - c, sh}},
        {{0, c, c, h - c}, {0, c, c, sh - c}},
        {{w - c, c, w, h - c}, {sw - c, c, sw, sh - c}},
    };
    // On a small frame the edge pieces can have no room left between the corners, so empty ones
    // are skipped.
    for (const auto& [dst, src] : pieces)
        if (!dst.IsEmpty() && !src.IsEmpty()) skin->DrawPartOnGraphics(dc, dst, src);
    return image;
}

void CShadowWnd::Follow() {
    if (!frame_) return;
    const QRect g = frame_->frameGeometry();
    // A frame that cannot be seen must not leave its shadow behind on the screen.
    if (g.isEmpty() || !frame_->isVisible() || frame_->isMinimized()) {
        hide();
        return;
    }
    // A plain move skips this block and reuses the picture. With size 4, a 300 x 200 frame gets a
    // 308 x 208 picture.
    if (g.size() != lastSize_) {
        lastSize_ = g.size();
        picture_ = PaintShadowImage(g.size(), size_, hook_);
        resize(picture_.size());
        update();
    }
    // Moving up and left by the margin centres the larger shadow window on the frame.
    move(g.topLeft() - QPoint(size_, size_));
    if (!isVisible()) {
        show();
        // Showing the shadow can put it above the frame, so the frame is raised again.
        frame_->raise();
    }
}

bool CShadowWnd::eventFilter(QObject* watched, QEvent* e) {
    if (watched == frame_) {
        switch (e->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::WindowStateChange: Follow(); break;
            case QEvent::Hide: hide(); break;
            default: break;
        }
    }
    // The events are only observed; the frame still receives them.
    return base::eventFilter(watched, e);
}

void CShadowWnd::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    // Source mode replaces the pixels together with their alpha, so repeated paints do not add up
    // to a darker shadow.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, picture_);
    base::paintEvent(e);
}

}  // namespace skin
