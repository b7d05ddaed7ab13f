/*
 * Builds a host window's header, body and footer trees from layer XML, places them and tracks what
 * must be redrawn. LoadLayer replaces the trees, reads the attributes and ends in LayoutTrees,
 * which remakes the back buffer and marks the whole window dirty. The item setters find an element
 * by id, change it and pass its area to RedrawRect, which gathers a clip region and asks Qt for a
 * later paint. Elements are remembered by handle, so replacing the trees also clears the hover,
 * press and focus handles.
 */
#include "skin/host/bk_dialog_view.h"

#include <QGuiApplication>
#include <QScreen>

#include "skin/element/bk_handle_map.h"
#include "skin/host/bk_accessible.h"
#include "skin/host/bk_accessible_owners.h"
#include "skin/element/bk_xml.h"
#include "skin/resource/bk_resource_loader.h"
#include "skin/style/bk_value_parse.h"

namespace skin {

CBkDialogView::CBkDialogView(const BkHostOptions& options, QWidget* parent) : QWidget(parent), options_(options) {
    InstallBkAccessibility();
    BkAccessibleOwners<CBkDialogView>::Add(this);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Every pixel comes from the back buffer: nothing is erased underneath.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Empty trees exist from here on, so the accessors and layout can use all three without a null
    // test, even before a layer is loaded.
    ResetTrees();
}

CBkDialogView::~CBkDialogView() {
    BkAccessibleOwners<CBkDialogView>::Remove(this);
    // Elements that outlive this line would still ask a dying host to repaint them.
    destroying_ = true;
    header_.reset();
    body_.reset();
    footer_.reset();
}

// The handles and tips belong to elements of the old trees and are dropped before those trees are
// replaced. Creator and host are set on each new tree before anything is loaded into it.
void CBkDialogView::ResetTrees() {
    hover_ = pushed_ = rightPushed_ = focus_ = 0;
    tips_.clear();
    for (auto* tree : {&header_, &body_, &footer_}) {
        *tree = std::make_unique<CBkDialog>();
        (*tree)->SetControlCreator(creator_);
        (*tree)->AttachHost(this);
    }
}

bool CBkDialogView::LoadTree(CBkDialog& tree, pugi::xml_node xml) {
    if (!xml) return false;
    return tree.LoadFromXml(xml);
}

// The old layer and trees go before the XML is parsed, so a failed load leaves empty trees rather
// than the previous content.
bool CBkDialogView::LoadLayer(const std::string& xml) {
    layer_ = BkLayer{};
    ResetTrees();
    auto doc = ParseXmlDocument(xml);
    const pugi::xml_node root = doc ? doc->document_element() : pugi::xml_node();
    if (!root || std::string_view(root.name()) != "layer") {
        dirty_ = resetClip_ = true;
        return false;
    }
    ReadLayerAttributes(root, options_.viewerLayer, layer_);

    const pugi::xml_node header = FirstElement(root, "header");
    std::string headerHeight;
    if ((layer_.hasHeader = LoadTree(*header_, header))) {
        const char* h = AttributeOf(header, "height");
        headerHeight = h ? h : "";
        // A height of "32" becomes the pos "0,0,-0,32". The footer counts from the other end: "40"
        // becomes "0,-40,-0,-0".
        header_->SetAttribute("pos", "0,0,-0," + std::to_string(ParseInt(headerHeight)), true);
    }
    const pugi::xml_node footer = FirstElement(root, "footer");
    if ((layer_.hasFooter = LoadTree(*footer_, footer))) {
        const char* h = AttributeOf(footer, "height");
        footer_->SetAttribute("pos", "0,-" + std::to_string(h ? ParseInt(h) : 0) + ",-0,-0", true);
    }
    if ((layer_.hasBody = LoadTree(*body_, FirstElement(root, "body"))))
        body_->SetAttribute("pos", "0,0,-0,-0", true);
    // In the viewer, a header of height "full" takes the whole window, provided the layer has
    // neither body nor footer.
    if (options_.viewerLayer && !layer_.hasBody && !layer_.hasFooter && layer_.hasHeader && headerHeight == "full") {
        header_->SetAttribute("pos", "0,0,-0,-0", true);
        layer_.headerFull = true;
    }
    layer_.loaded = true;
    LayoutTrees();
    return true;
}

bool CBkDialogView::LoadLayerResource(int resourceId) {
    auto xml = BkResourceLoader::Instance().LoadResource(resourceId, "xml", true);
    return xml && LoadLayer(*xml);
}

// Child widgets keep their own flags and limits. Call this before showing, since setWindowFlags
// hides a visible window.
void CBkDialogView::ApplyLayerToWindow() {
    if (!isWindow()) return;
    // A layered window shows the back buffer's own alpha.
    if (layer_.IsLayered()) setAttribute(Qt::WA_TranslucentBackground);
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
    if (layer_.IsTopmostTool()) flags |= Qt::Tool | Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    if (!layer_.title.empty()) setWindowTitle(QString::fromStdWString(layer_.title));
    const int w = layer_.width, h = layer_.height;
    setMinimumSize(std::max(0, layer_.minWidth), std::max(0, layer_.minHeight));
    if (layer_.holdSize && w > 0 && h > 0) {
        setFixedSize(w, h);
    } else if (!layer_.resizable && w > 0 && h > 0) {
        // Without "resize" the window never grows past its designed size.
        setMaximumSize(std::max(w, layer_.minWidth), std::max(h, layer_.minHeight));
    } else if (QScreen* s = screen()) {
        setMaximumSize(s->availableGeometry().size());
    }
    if (w > 0 && h > 0) resize(w, h);
}

void CBkDialogView::ShowTrees() {
    for (CBkDialog* tree : {header_.get(), footer_.get(), body_.get()})
        if (!(tree->State() & BkStateInvisible)) tree->SendElementMessage(WM_SHOWWINDOW, 1);
}

void CBkDialogView::LayoutTrees() {
    const int w = width(), h = height();
    const qreal dpr = devicePixelRatioF();
    if (w > 0) {
        // The buffer is in device pixels while painting stays in widget units: 400 by 300 at a
        // ratio of 1.5 makes a 600 by 450 image. With a width of 0 the old buffer stays.
        buffer_ = QImage(QSize(w, h) * dpr, QImage::Format_ARGB32_Premultiplied);
        buffer_.setDevicePixelRatio(dpr);
        buffer_.fill(layer_.IsLayered() ? Qt::transparent : Qt::black);
    }
    WindowPos all{0, 0, w, h};
    header_->SendPlace(all);
    footer_->SendPlace(all);
    // The footer's own pos measures its height; it is then moved down to the bottom.
    WindowPos bottom{0, h - footer_->GetRect().Height(), w, h};
    footer_->SendPlace(bottom);
    // The body gets what the other two leave. With a window 600 high, a header ending at 32 and a
    // footer starting at 560, its band starts at 32 and is 528 high. If they overlap, the height
    // is 0.
    const int top = layer_.hasHeader ? header_->GetRect().bottom : 0;
    const int below = layer_.hasFooter ? footer_->GetRect().top : h;
    WindowPos band{0, top, w, std::max(0, below - top)};
    body_->SendPlace(band);
    // Partial clips gathered earlier are dropped, because the new buffer needs a full redraw.
    hasClip_ = false;
    clip_ = QRegion();
    dirty_ = resetClip_ = true;
    update();
}

CBkWindow* CBkDialogView::Lookup(BkElementHandle handle) const {
    return handle ? BkHandleMap::Instance().Lookup(handle) : nullptr;
}

CBkWindow* CBkDialogView::FindElement(int id) {
    for (CBkDialog* tree : {header_.get(), body_.get(), footer_.get()})
        if (CBkWindow* e = tree->FindById(id)) return e;
    return nullptr;
}

BkElementHandle CBkDialogView::HitTest(QPoint pt) {
    for (CBkDialog* tree : {header_.get(), body_.get(), footer_.get()})
        if (BkElementHandle h = tree->ElementAtPoint(pt.x(), pt.y(), 0)) return h;
    return 0;
}

bool CBkDialogView::SetItemCheck(int id, bool checked) {
    CBkWindow* e = FindElement(id);
    if (!e) return false;
    const uint32_t bit = BkStateChecked;
    e->ChangeState(checked ? bit : 0u, checked ? 0u : bit);
    RedrawElement(e);
    return true;
}

bool CBkDialogView::GetItemCheck(int id) {
    CBkWindow* e = FindElement(id);
    return e && (e->State() & BkStateChecked);
}

// Enabling also clears the hover state, so a control does not come back still lit from before it
// was disabled.
bool CBkDialogView::EnableItem(int id, bool enable) {
    CBkWindow* e = FindElement(id);
    if (!e) return false;
    if (enable)
        e->ChangeState(0, BkStateDisabled | BkStateHover);
    else
        e->ChangeState(BkStateDisabled, 0);
    RedrawElement(e);
    return true;
}

bool CBkDialogView::SetItemVisible(int id, bool visible) {
    CBkWindow* e = FindElement(id);
    if (!e) return false;
    // Hidden elements are not drawn: the area they leave must be drawn too.
    RedrawRect(e->PaintRect());
    e->SendElementMessage(WM_SHOWWINDOW, visible ? 1 : 0);
    // RedrawElement would skip an element that has just been hidden, so the area is marked
    // directly.
    RedrawRect(e->PaintRect());
    return true;
}

bool CBkDialogView::SetItemText(int id, const std::wstring& text) {
    CBkWindow* e = FindElement(id);
    if (!e) return false;
    // A shorter text leaves an area that the element no longer draws on.
    RedrawElement(e);
    e->SetInnerText(text);
    RedrawElement(e);
    return true;
}

// The attribute may move or resize the element, so its area is marked both before and after the
// change.
bool CBkDialogView::SetItemAttribute(int id, const std::string& name, const std::string& value) {
    CBkWindow* e = FindElement(id);
    if (!e) return false;
    RedrawRect(e->PaintRect());
    e->SetAttribute(name, value, false);
    RedrawElement(e);
    return true;
}

void CBkDialogView::RedrawElement(CBkWindow* element) {
    if (element && element->IsShownDeep()) RedrawRect(element->PaintRect());
}

// The areas are joined as a region, not a bounding box: two distant 10 by 10 rectangles stay 200
// pixels in all. While hasClip_ is false, clip_ holds nothing of use and is replaced.
void CBkDialogView::RedrawRect(const Rect& rect) {
    if (rect.IsEmpty()) return;
    if (hasClip_)
        clip_ += rect.ToQRect();
    else
        clip_ = QRegion(rect.ToQRect());
    hasClip_ = true;
    dirty_ = true;
    update(rect.ToQRect());
}

// Centres within the area left free by task bars. On a free area of 1920 by 1080 at the origin, an
// 800 by 600 window goes to 559,239, as QRect::center() rounds down to 959,539.
void CBkDialogView::CenterOnScreen() {
    QScreen* s = screen();
    if (!s) return;
    QRect area = s->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}

}  // namespace skin
