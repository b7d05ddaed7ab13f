/*
 * Adds element kinds that differ from their base classes mainly in how they paint. SetAttribute
 * methods bind a class's own attributes in a table built once and chain to the base class, so
 * inherited attributes keep working. The OnPaint methods take colours from the element first and
 * from its style second, with CLR_INVALID meaning not set, and drawing settings they change are
 * put back before they return.
 */
#include "skin/listwnd/bk_further_controls.h"

#include <QPainterPath>

#include "skin/element/bk_attr_binder.h"
#include "skin/controls/bk_control_util.h"
#include "skin/gfx/dc.h"
#include "skin/skins/bk_skin_base.h"
#include "skin/style/bk_style.h"
#include "skin/style/element_paint.h"

namespace skin {

AttrResult CBkRoundRect::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    static const BkAttrBinder<CBkRoundRect> table = [] {
        BkAttrBinder<CBkRoundRect> t;
        t.Int("rndwidht", &CBkRoundRect::radiusX_).Int("rndheight", &CBkRoundRect::radiusY_);
        return t;
    }();
    return ChainAttribute<CBkWindow>(*this, table, n, v, loading);
}

QPainterPath CBkRoundRect::RoundPath() const {
    QPainterPath path;
    path.addRoundedRect(QRectF(GetRect().ToQRect()), radiusX_, radiusY_);
    return path;
}

// The element's own background colour wins over the style's; CLR_INVALID comes back only when
// neither is set.
COLORREF CBkRoundRect::FillColor() const { return BgColor() != CLR_INVALID ? BgColor() : Style().crBg; }

void CBkRoundRect::OnPaint(Dc& dc) {
    if (FillColor() == CLR_INVALID) return;
    // Smoothing is switched on between save and restore so that it does not leak into elements
    // painted later on the same Dc.
    dc.SaveDC();
    dc.SetSmoothing(true);
    dc.FillPath(RoundPath(), ToQColor(FillColor(), Style().alphaBg));
    dc.RestoreDC(-1);
}

AttrResult CBkRoundRectPath::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    static const BkAttrBinder<CBkRoundRectPath> table = [] {
        BkAttrBinder<CBkRoundRectPath> t;
        t.Int("bdrawbg", &CBkRoundRectPath::drawBg_)
            .Color("crline", &CBkRoundRectPath::crLine_)
            .Int("crlinealpha", &CBkRoundRectPath::lineAlpha_);
        return t;
    }();
    // Chaining to CBkRoundRect instead of CBkWindow keeps the two corner radii available to this
    // kind.
    return ChainAttribute<CBkRoundRect>(*this, table, n, v, loading);
}

void CBkRoundRectPath::OnPaint(Dc& dc) {
    // The fill comes first because the outline would otherwise be painted over by it.
    if (drawBg_) CBkRoundRect::OnPaint(dc);
    dc.SaveDC();
    dc.SetSmoothing(true);
    // The pen runs along the inside of the rectangle.
    QPainterPath path;
    // A 1-pixel pen is centred on its path, so the path is moved in by half a pixel: for a
    // rectangle from 0 to 10 it runs from 0.5 to 9.5 and the stroke covers exactly 0 to 10.
    path.addRoundedRect(QRectF(GetRect().ToQRect()).adjusted(0.5, 0.5, -0.5, -0.5), radiusX_, radiusY_);
    dc.StrokePath(path, ToQColor(crLine_, lineAlpha_), 1.0);
    dc.RestoreDC(-1);
}

AttrResult CBKShadowText::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    static const BkAttrBinder<CBKShadowText> table = [] {
        BkAttrBinder<CBKShadowText> t;
        t.Int("normalshadow", &CBKShadowText::normalShadow_)
            .Int("hovershadow", &CBKShadowText::hoverShadow_)
            .Color("crshaow", &CBKShadowText::crShadow_)
            .Int("crshadowalpha", &CBKShadowText::shadowAlpha_);
        return t;
    }();
    return ChainAttribute<CBkWindow>(*this, table, n, v, loading);
}

void CBKShadowText::OnPaint(Dc& dc) {
    // normalshadow gives the shadow in every state, hovershadow only while the hover bit is set;
    // with neither, the base class paints the text.
    const bool shadow = normalShadow_ || (hoverShadow_ && (State() & BkStateHover));
    if (!shadow) {
        CBkWindow::OnPaint(dc);
        return;
    }
    const COLORREF text = TextColor() != CLR_INVALID ? TextColor() : Style().crText;
    Rect r = GetRect();
    HFont old = dc.SelectFont(Font() ? Font() : Style().font);
    // When neither the element nor its style has a text colour, 0 is used, which is black. The
    // shadow is offset by one pixel right and down.
    dc.DrawShadowText(InnerText(), r, Style().textFormat, text == CLR_INVALID ? 0 : text, crShadow_, 1, 1,
                      shadowAlpha_);
    // The previous font is selected again so that later drawing on this Dc does not inherit this
    // one.
    dc.SelectFont(old);
}

AttrResult CBkImageEx2::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    static const BkAttrBinder<CBkImageEx2> table = [] {
        BkAttrBinder<CBkImageEx2> t;
        t.Int("stretch", &CBkImageEx2::stretch_).Int("topdraw", &CBkImageEx2::topDraw_);
        return t;
    }();
    return ChainAttribute<CBkImageEx>(*this, table, n, v, loading);
}

void CBkImageEx2::OnPaint(Dc& dc) {
    CBkSkinBase* skin = FindSkin(skin_);
    if (!skin) return;
    Rect src = SubImageRect(skin->GetSize());
    // topdraw cuts rows off the top of the source: for a picture 20 high, 5 leaves rows 5 to 20,
    // while 30 is held at the bottom and leaves nothing. Negative values count as 0.
    src.top = std::min(src.bottom, src.top + std::max(0, topDraw_));
    const Rect& r = GetRect();
    if (stretch_) {
        skin->DrawPartStretched(dc, r, src);
        return;
    }
    // Without stretching, the part is drawn at its own size from the top left and cropped to the
    // element: a 40 x 15 source in a 30 x 30 element draws 30 x 15.
    const int w = std::min(src.Width(), r.Width()), h = std::min(src.Height(), r.Height());
    if (w > 0 && h > 0) skin->DrawPartOnGraphics(dc, Rect::FromXywh(r.left, r.top, w, h), Rect::FromXywh(src.left, src.top, w, h));
}

void CBkLineEx::OnPaint(Dc& dc) {
    const COLORREF color = TextColor() != CLR_INVALID ? TextColor() : Style().crText;
    if (color == CLR_INVALID) return;
    const Rect& r = GetRect();
    QPainterPath path;
    // The line joins two opposite corners, so it is level only when the rectangle's top and bottom
    // are equal; otherwise it slants.
    path.moveTo(r.left, r.top);
    path.lineTo(r.right, r.bottom);
    dc.SaveDC();
    dc.SetSmoothing(false);  // a line of one solid pixel per step, as the graphics library's default draws it
    dc.StrokePath(path, ToQColor(color, Style().alphaBg), 1.0);
    dc.RestoreDC(-1);
}

void CBkRealWndEx::OnDestroy() {
    CBkRealWnd::OnDestroy();
    // The host finds the real window by the element's id. An element without a host has nobody to
    // ask, hence the test.
    if (Host()) Host()->DestroyRealWindow(Id());
}

}  // namespace skin
