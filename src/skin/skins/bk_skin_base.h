#pragma once
// CBkSkinBase: a named way of painting a rectangle, declared in the skins document.
// The base draws nothing, measures (0, 0), looks the same in every state and has no picture.
#include <QPointF>

#include "skin/element/bk_object.h"
#include "skin/gfx/gdi_types.h"

namespace skin {

class Dc;

// What GDI+ image attributes the framework uses: a constant alpha and a gray rendering.
struct BkImageAttributes {
    int alpha = 255;
    bool gray = false;
};

class CBkSkinBase : public CBkObject {
public:
    // The main operation: the skin in `state` (element state bits or an image index; -1 = whole picture).
    virtual void Draw(Dc&, const Rect&, int /*state*/) {}
    // A source rect of the picture stretched into the destination through image attributes.
    virtual void DrawPartWithAttributes(Dc&, const Rect& /*dst*/, const Rect& /*src*/, const BkImageAttributes&) {}
    // A source rect of the picture stretched into the destination with its own alpha.
    virtual void DrawPartOnGraphics(Dc&, const Rect& /*dst*/, const Rect& /*src*/) {}
    // The source rect mapped onto the parallelogram p0 (top-left), p1 (top-right), p2 (bottom-left).
    virtual void DrawPointsMapped(Dc&, const QPointF* /*points3*/, const Rect& /*src*/) {}
    virtual void DrawPartAlpha(Dc&, const Rect& /*dst*/, const Rect& /*src*/, int /*alpha*/) {}
    virtual void DrawPartStretched(Dc&, const Rect& /*dst*/, const Rect& /*src*/) {}
    // The picture at natural size from the rect's top-left, whole tiles only.
    virtual void DrawTiled(Dc&, const Rect&) {}
    virtual void DrawPartGray(Dc&, const Rect& /*dst*/, const Rect& /*src*/) {}
    virtual void DrawMirrored(Dc&, const Rect&) {}
    virtual Size GetSize() const { return {}; }
    virtual bool IgnoresState() const { return true; }
    // Loads the picture on first use; answers whether it is there.
    virtual bool Prepare() { return false; }
};

}  // namespace skin
