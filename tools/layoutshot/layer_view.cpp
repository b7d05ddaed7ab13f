/*
 * Loads a layer's header, footer and body into separate element trees, positions them and paints
 * them into one image. `Load` comes first because it sets the size and fills the trees; `Layout`
 * must follow before `Render`, and again after changes that affect positions. The header and
 * footer are placed before the body, which gets the band left between them.
 */
#include "layer_view.h"

#include <cstdio>

#include <QPainter>

#include "skin/element/bk_xml.h"
#include "skin/gfx/dc.h"

namespace layoutshot {

using namespace skin;

namespace {

// A missing height counts as 0, and so does one that does not start with a number.
int HeightOf(pugi::xml_node e) {
    const char* h = AttributeOf(e, "height");
    return h ? std::atoi(h) : 0;
}

}  // namespace

bool LayerView::Load(const std::string& xml) {
    auto doc = ParseXmlDocument(xml);
    const pugi::xml_node root = RootNamed(doc.get(), "layer");
    if (!root) return false;
    // A size that is not a number leaves the default.
    std::sscanf(root.attribute("width").value(), "%d", &width_);
    std::sscanf(root.attribute("height").value(), "%d", &height_);
    // The creator is set before any tree loads, since loading is when child elements are made. It
    // is declared ahead of the trees in the class, so it is destroyed after them.
    for (CBkDialog* tree : {&header_, &body_, &footer_}) tree->SetControlCreator(&creator_);
    // The height becomes part of the position string: a header of 30 gets "0,0,-0,30", a footer of
    // 40 gets "0,-40,-0,-0".
    if (pugi::xml_node e = FirstElement(root, "header"); e && header_.LoadFromXml(e))
        header_.SetAttribute("pos", "0,0,-0," + std::to_string(HeightOf(e)), true);
    if (pugi::xml_node e = FirstElement(root, "footer"); e && footer_.LoadFromXml(e))
        footer_.SetAttribute("pos", "0,-" + std::to_string(HeightOf(e)) + ",-0,-0", true);
    if (pugi::xml_node e = FirstElement(root, "body"); e && body_.LoadFromXml(e))
        body_.SetAttribute("pos", "0,0,-0,-0", true);
    // Sections are optional, so true says only that the root was a layer.
    return true;
}

// Searches header, body, then footer; if an id occurs in several, the first tree wins.
CBkWindow* LayerView::Find(int id) {
    for (CBkDialog* tree : {&header_, &body_, &footer_})
        if (CBkWindow* e = tree->FindById(id)) return e;
    return nullptr;
}

void LayerView::Layout() {
    WindowPos whole{0, 0, width_, height_};
    header_.SendElementMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&whole));
    footer_.SendElementMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&whole));
    // Read only after the header and footer have been placed. With a height of 400, a header
    // ending at 30 and a footer starting at 360, the body gets top 30 and height 330. A footer
    // without height lets the body run to the layer's bottom.
    const int top = header_.GetRect().bottom;
    const int bottom = footer_.GetRect().Height() > 0 ? footer_.GetRect().top : height_;
    WindowPos band{0, top, width_, bottom - top};
    body_.SendElementMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&band));
}

QImage LayerView::Render() {
    QImage image(width_, height_, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    {
        // The inner block ends this Dc before the border's painter opens, because an image takes
        // one active painter at a time.
        Dc dc(image);
        dc.SetBkMode(TRANSPARENT);
        for (CBkDialog* tree : {&header_, &body_, &footer_})
            if (!(tree->State() & BkStateInvisible)) tree->PaintIfDirty(dc, nullptr);
    }
    // The host's border: a 1-pixel line with 3-pixel cut corners.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 0, 0x6E), 1.0));
    const qreal w = width_, h = height_;
    // The first point is repeated at the end because a polyline does not close itself.
    const QPointF points[] = {{3, 0}, {w - 4, 0}, {w - 1, 3}, {w - 1, h - 4}, {w - 4, h - 1},
                              {3, h - 1}, {0, h - 4}, {0, 3}, {3, 0}};
    QPolygonF line;
    // The half pixel moves the line onto pixel centres, so a 1-pixel pen fills whole pixels on the
    // straight edges instead of smearing over two.
    for (const QPointF& pt : points) line << pt + QPointF(0.5, 0.5);
    p.drawPolyline(line);
    return image;
}

}  // namespace layoutshot
