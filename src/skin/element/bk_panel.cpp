/*
 * Keeps a container's children in one vector, in document order, and carries loading, placement,
 * hit tests, painting and show walks down to them. Loading creates a child from its tag, ties it
 * to this panel's handle and host, and only then lets it read its XML. Placement updates the
 * panel's own rect first, since the children's area is cut from it. Painting runs from first to
 * last, hit testing from last to first.
 */
#include "skin/element/bk_panel.h"

#include "skin/element/bk_element_factory.h"
#include "skin/element/bk_xml.h"
#include "skin/gfx/dc.h"
#include "skin/style/bk_style.h"
#include "skin/style/bk_value_parse.h"
#include "skin/style/element_paint.h"

namespace skin {

// The vector would free the children anyway, but without sending them WM_DESTROY first.
CBkPanel::~CBkPanel() { DestroyChildren(); }

void CBkPanel::DestroyChildren() {
    // Children go in order, each after its own WM_DESTROY, so a subtree is torn down depth first.
    for (auto& child : children_) {
        child->SendElementMessage(WM_DESTROY);
        child.reset();
    }
    // Leaves nothing for a second call, as when WM_DESTROY is followed by the destructor.
    children_.clear();
}

void CBkPanel::OnDestroy() { DestroyChildren(); }

bool CBkPanel::LoadFromXml(pugi::xml_node xml) {
    if (!CBkWindow::LoadFromXml(xml)) return false;
    return LoadChildElements(FirstElement(xml));
}

AttrResult CBkPanel::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    static const BkAttrBinder<CBkPanel> own = [] {
        BkAttrBinder<CBkPanel> t;
        t.Int("onlydrawchild", &CBkPanel::onlyDrawChild_);
        return t;
    }();
    return ChainAttribute<CBkWindow>(*this, own, n, v, loading);
}

std::unique_ptr<CBkWindow> CBkPanel::CreateChild(const char* tag) {
    std::unique_ptr<CBkWindow> child = CreateBuiltinElement(tag);
    if (child) {
        std::string_view name = tag;
        // Nested containers need the same creator before they load, or custom tags inside them
        // would not resolve.
        if (name == "dlg" || name == "dlgbtn") {
            if (auto* panel = dynamic_cast<CBkPanel*>(child.get())) panel->SetControlCreator(creator_);
        }
        return child;
    }
    return creator_ ? creator_->Create(tag) : nullptr;
}

bool CBkPanel::LoadChildElements(pugi::xml_node first) {
    // Drops the old children through OnDestroy, so loading again replaces them instead of
    // appending.
    SendElementMessage(WM_DESTROY);
    for (pugi::xml_node x = first; x; x = NextElement(x)) {
        std::unique_ptr<CBkWindow> child = CreateChild(x.name());
        // An unknown tag is skipped with its whole subtree; loading still succeeds.
        if (!child) continue;
        child->SetParentHandle(Handle());
        // Must precede LoadFromXml: a nested panel hands its own host on to the children it
        // creates there.
        child->AttachHost(Host());
        child->LoadFromXml(x);
        children_.push_back(std::move(child));
    }
    return true;
}

void CBkPanel::AttachHost(IBkHost* host) {
    CBkWindow::AttachHost(host);
    for (auto& child : children_) child->AttachHost(host);
}

// Direct children are all checked before any subtree, so a direct child with id 7 wins over an
// earlier sibling's descendant with id 7.
CBkWindow* CBkPanel::FindById(int id) {
    for (auto& child : children_)
        if (child->Id() == id) return child.get();
    for (auto& child : children_) {
        if (!child->HasChildren()) continue;
        if (auto* container = dynamic_cast<CBkContainerWnd*>(child.get())) {
            if (CBkWindow* found = container->FindById(id)) return found;
        }
    }
    return nullptr;
}

void CBkPanel::PlaceChild(CBkWindow* child) {
    const BkStyle& style = Style();
    Rect area = GetRect().Deflated(style.xMargin, style.yMargin);
    const BkPos& pos = child->Pos();
    WindowPos wp;
    wp.x = ResolvePosItem(pos.items[0], area.left, area.right);
    wp.y = ResolvePosItem(pos.items[1], area.top, area.bottom);
    // The whole area is offered, not what is left after x, because a four-value pos resolves its
    // far edges against the full width.
    wp.cx = area.Width();
    wp.cy = area.Height();
    child->SendPlace(wp);
}

void CBkPanel::PlaceAllChildren() {
    for (auto& child : children_) PlaceChild(child.get());
}

void CBkPanel::OnWindowPosChanged(const WindowPos& pos) {
    CBkWindow::OnWindowPosChanged(pos);
    PlaceAllChildren();
}

BkElementHandle CBkPanel::ElementAtPoint(int x, int y, int flag) {
    if (!GetRect().Contains(x, y)) return 0;
    if (!onlyDrawChild_) {
        // Floating children lie above the others; among equals the later one is on top.
        for (bool floating : {true, false}) {
            for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
                CBkWindow* child = it->get();
                if (child->IsFloating() != floating) continue;
                if ((child->State() & BkStateInvisible) || child->IsTransparent()) continue;
                // A child that answers 0 does not end the search; the next one below it is asked.
                if (BkElementHandle hit = child->ElementAtPoint(x, y, flag)) return hit;
            }
        }
    }
    return Handle();
}

bool CBkPanel::PaintIfDirty(Dc& dc, const QRegion* region) {
    if (!CBkWindow::PaintIfDirty(dc, region)) return false;
    BkPaintContext ctx;
    BeginTextPaint(dc, *this, ctx);
    for (auto& child : children_) {
        // The invisible test belongs here, as CBkWindow::PaintIfDirty does not look at the state.
        if (!(child->State() & BkStateInvisible)) child->PaintIfDirty(dc, region);
    }
    EndTextPaint(dc, ctx);
    return true;
}

void CBkPanel::OnHostNotice(int code, WPARAM wp, LPARAM lp) {
    for (auto& child : children_) child->OnHostNotice(code, wp, lp);
}

void CBkPanel::OnShowWindow(bool show) {
    // The state bit has to change first: the walk reads it through IsShownDeep.
    CBkWindow::OnShowWindow(show);
    WalkRealWindows(show);
}

void CBkPanel::WalkRealWindows(bool show) {
    bool shown = IsShownDeep();
    for (auto& child : children_) child->ShowWalk(show, shown && !(child->State() & BkStateInvisible));
}

void CBkPanel::ShowWalk(bool show, bool visible) {
    // Nested containers pass the effective flag on without changing their own state.
    if (IsElementName("dlg") || IsElementName("dlgbtn")) WalkRealWindows(show && visible);
}

}  // namespace skin
