/*
 * Gives an element its handle, its attributes from XML, its rect, its painting and its way to
 * notify the host. Messages pass through SendElementMessage to HandleMessage, which calls the
 * matching virtual handler, so a derived kind changes behaviour by overriding handlers. Loading
 * comes before placement, because the attributes set the size flags that placement reads.
 * Placement in turn sends a measure message and then lets full or fixed sizes override the answer.
 * The parent is kept as a handle and looked up at each use.
 */
#include "skin/element/bk_window.h"

#include "platform/text.h"
#include "skin/element/bk_handle_map.h"
#include "skin/element/bk_panel.h"
#include "skin/element/bk_xml.h"
#include "skin/skins/bk_skin_registry.h"
#include "skin/style/bk_font_pool.h"
#include "skin/style/bk_string.h"
#include "skin/style/bk_style_pool.h"
#include "skin/style/bk_value_parse.h"
#include "skin/style/element_paint.h"

namespace skin {

CBkWindow::CBkWindow() : handle_(BkHandleMap::Instance().Register(this)) {}

CBkWindow::~CBkWindow() { BkHandleMap::Instance().Unregister(handle_); }

CBkWindow* CBkWindow::Parent() const { return parent_ ? BkHandleMap::Instance().Lookup(parent_) : nullptr; }

// Looked up by class name at each call, so a changed class takes effect at the next use.
const BkStyle& CBkWindow::Style() const { return BkStylePool::Instance().Get(class_); }

bool CBkWindow::LoadFromXml(pugi::xml_node xml) {
    if (!xml) return false;
    const char* text = ElementText(xml);
    innerText_ = ReplaceStringReferences(platform::Utf8ToWide(text ? text : ""));
    // Cleared before the attributes are applied, because the "pos" attribute sets size bits here.
    posFlags_ = 0;
    ApplyAttributes(xml);
    AfterAttributes();
    // Read after AfterAttributes, so it has the last word on visibility; when absent, the state
    // stays as it is.
    if (const char* show = AttributeOf(xml, "show")) {
        if (ParseInt(show) == 0)
            state_ |= BkStateInvisible;
        else
            state_ &= ~static_cast<uint32_t>(BkStateInvisible);
    }
    // With a two- or four-value pos, "width", "height" and "float" are not read at all, and the
    // size bits stay on auto.
    if (pos_.count != 2 && pos_.count != 4) LoadSizeAttributes(xml);
    return true;
}

void CBkWindow::LoadSizeAttributes(pugi::xml_node xml) {
    // Sorts a size attribute into one of three modes: "full" fills the area, "120" is fixed at
    // 120, and a missing, zero or negative value means auto. The fixed size is written only for a
    // positive number.
    auto mode = [](const char* value, int& fixed, uint32_t fixedBit, uint32_t autoBit, uint32_t fullBit) {
        std::string_view v = value ? value : "";
        if (v == "full") return fullBit;
        int n = ParseInt(v);
        if (n > 0) {
            fixed = n;
            return fixedBit;
        }
        return autoBit;
    };
    uint32_t w = mode(AttributeOf(xml, "width"), fixedWidth_, BkPosWidthFixed, BkPosWidthAuto, BkPosWidthFull);
    uint32_t h = mode(AttributeOf(xml, "height"), fixedHeight_, BkPosHeightFixed, BkPosHeightAuto, BkPosHeightFull);
    posFlags_ = (posFlags_ & ~static_cast<uint32_t>(BkPosWidthMask | BkPosHeightMask)) | w | h;
    if (w == BkPosWidthAuto || h == BkPosHeightAuto) {
        // A provisional size measured with no area offered; placement measures again and rewrites
        // the whole rect.
        Size size = SendMeasure(false, {});
        if (w == BkPosWidthAuto) rect_.right = size.cx;
        if (h == BkPosHeightAuto) rect_.bottom = size.cy;
    }
    const char* fl = AttributeOf(xml, "float");
    posFlags_ |= (fl && ParseInt(fl) != 0) ? BkPosFloat : BkPosNotFloat;
}

const BkAttrBinder<CBkWindow>& CBkWindow::Attributes() {
    // Built once on first use and shared by all elements; it holds member pointers and functions,
    // no element's values.
    static const BkAttrBinder<CBkWindow> table = [] {
        BkAttrBinder<CBkWindow> t;
        t.Narrow("class", &CBkWindow::class_, AttrResult::Ok)
            .Int("id", &CBkWindow::id_)
            .Int("alphatxt", &CBkWindow::textAlpha_, AttrResult::Ok)
            .Color("crbg", &CBkWindow::crBg_)
            .Color("crtext", &CBkWindow::crText_)
            .Font("font", &CBkWindow::font_)
            .Text("href", &CBkWindow::href_)
            .Bind("tip", [](CBkWindow& e, const std::string& v, bool loading) {
                e.tip_ = ReplaceStringReferences(platform::Utf8ToWide(v));
                // A tip changed at run time replaces the one the host may be showing.
                if (!loading && e.host_) {
                    // The host is already attached while a panel loads its children, so the
                    // loading flag is what keeps initial tips from being pushed to it.
                    if (e.tip_.empty())
                        e.host_->ClearElementTip(e.handle_);
                    else
                        e.host_->SetElementTip(e.handle_, e.tip_);
                }
                return AttrResult::Changed;
            })
            .Enum("valign", &CBkWindow::valign_, {{"top", BkAlignTop}, {"middle", BkAlignMiddle}, {"bottom", BkAlignBottom}})
            .Enum("align", &CBkWindow::align_, {{"left", BkAlignLeft}, {"center", BkAlignCenter}, {"right", BkAlignRight}})
            .Int("transparent", &CBkWindow::transparent_)
            .Int("headacceptlbtndownmsg", &CBkWindow::headerPress_)
            .Int("notify", &CBkWindow::notify_)
            .Int("forceupdatestyle", &CBkWindow::forceStyle_, AttrResult::Ok)
            .Int("autofixtextrect", &CBkWindow::fixTextRect_, AttrResult::Ok)
            .Bind("pos", [](CBkWindow& e, const std::string& v, bool loading) {
                // An empty value keeps the previous position and size bits.
                if (!ParsePos(v, e.pos_)) return AttrResult::Changed;
                // Removes any full or fixed bit, which would otherwise override the measured size
                // during placement.
                if (e.pos_.count == 2 || e.pos_.count == 4)
                    e.posFlags_ = (e.posFlags_ & ~static_cast<uint32_t>(BkPosWidthMask | BkPosHeightMask)) |
                                  BkPosWidthAuto | BkPosHeightAuto;
                if (!loading) {
                    // Only the container knows the area to resolve against, so it places this
                    // element again. During loading that would be too early; the container does
                    // not hold the child yet.
                    if (auto* parent = dynamic_cast<CBkContainerWnd*>(e.Parent()); parent && parent->HasChildren())
                        parent->PlaceChild(&e);
                }
                return AttrResult::Changed;
            });
        return t;
    }();
    return table;
}

AttrResult CBkWindow::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    return ChainAttribute<CBkObject>(*this, Attributes(), n, v, loading);
}

void CBkWindow::OnHostNotice(int, WPARAM, LPARAM) {}

void CBkWindow::ApplyCursor() {
    if (host_) host_->SetCursor(Style().cursor);
}

uint32_t CBkWindow::ChangeState(uint32_t add, uint32_t remove) {
    uint32_t old = state_;
    // Removal is applied last, so a bit present in both masks ends up clear. State 1 with add 2
    // and remove 1 becomes 2, and the answer is 1.
    state_ = (state_ | add) & ~remove;
    return old;
}

// Walks up from the element itself at each call; nothing is cached, so hiding an ancestor counts
// at once for its whole subtree.
bool CBkWindow::IsShownDeep() const {
    for (const CBkWindow* e = this; e; e = e->Parent())
        if (e->state_ & BkStateInvisible) return false;
    return true;
}

bool CBkWindow::IsDisabledDeep() const {
    for (const CBkWindow* e = this; e; e = e->Parent())
        if (e->state_ & BkStateDisabled) return true;
    return false;
}

BkElementHandle CBkWindow::ElementAtPoint(int x, int y, int) { return rect_.Contains(x, y) ? handle_ : 0; }

bool CBkWindow::RepaintsOnStateChange() const {
    const BkStyle& style = Style();
    if (!style.skin.empty()) {
        const CBkSkinBase* skin = BkSkinRegistry::Instance().Get(style.skin);
        // A skin that is not found or ignores the state does not settle the question; the style's
        // hover colours and font still can.
        if (skin && !skin->IgnoresState()) return true;
    }
    return style.crHoverText != CLR_INVALID || style.hoverFont || style.crBgHover != CLR_INVALID;
}

bool CBkWindow::PaintIfDirty(Dc& dc, const QRegion* region) {
    if (region && !region->intersects(PaintRect().ToQRect())) return false;
    // The background goes first, since the WM_PAINT handler draws the text over it.
    PaintBackground(dc);
    SendPaint(dc);
    return true;
}

void CBkWindow::PaintBackground(Dc& dc) { PaintElementBackground(dc, *this); }

void CBkWindow::ShowWalk(bool, bool) {}

// Only WM_CREATE yields a result; the other messages leave it 0. A known message counts as handled
// even when its payload is null and no handler ran.
bool CBkWindow::HandleMessage(IBkHost*, const BkElementMsg& msg, LRESULT& result) {
    result = 0;
    switch (msg.message) {
        case WM_CREATE: result = OnCreate(); break;
        case WM_DESTROY: OnDestroy(); break;
        case WM_PAINT:
            if (msg.dc) OnPaint(*msg.dc);
            break;
        case WM_SHOWWINDOW: OnShowWindow(msg.wp != 0); break;
        case WM_WINDOWPOSCHANGED:
            if (msg.pos) OnWindowPosChanged(*msg.pos);
            break;
        case WM_NCCALCSIZE:
            if (msg.size) OnNcCalcSize(msg.wp != 0, *msg.size);
            break;
        case WM_MOUSEMOVE: OnMouseMove(msg.wp, msg.MousePoint()); break;
        case WM_LBUTTONDOWN: OnLButtonDown(msg.wp, msg.MousePoint()); break;
        case WM_LBUTTONUP: OnLButtonUp(msg.wp, msg.MousePoint()); break;
        case WM_MOUSELEAVE: OnMouseLeave(); break;
        default: return false;
    }
    // Set after the handler, which may have sent this element further messages that reset the
    // flag. A handler therefore cannot leave its own message marked unhandled.
    handled_ = 1;
    return true;
}

LRESULT CBkWindow::SendElementMessage(const BkElementMsg& msg) {
    // Cleared up front so that IsHandled is false after a message HandleMessage does not know.
    handled_ = 0;
    LRESULT result = 0;
    HandleMessage(nullptr, msg, result);
    return result;
}

LRESULT CBkWindow::SendElementMessage(unsigned message, WPARAM wp, LPARAM lp) {
    BkElementMsg msg;
    msg.message = message;
    msg.wp = wp;
    msg.lp = lp;
    return SendElementMessage(msg);
}

void CBkWindow::SendPaint(Dc& dc) {
    BkElementMsg msg;
    msg.message = WM_PAINT;
    msg.dc = &dc;
    SendElementMessage(msg);
}

void CBkWindow::SendPlace(const WindowPos& pos) {
    BkElementMsg msg;
    msg.message = WM_WINDOWPOSCHANGED;
    // Points at the caller's object, so a handler may use it only during the call.
    msg.pos = &pos;
    SendElementMessage(msg);
}

Size CBkWindow::SendMeasure(bool areaOffered, Size area) {
    BkElementMsg msg;
    msg.message = WM_NCCALCSIZE;
    msg.wp = areaOffered ? 1 : 0;
    // The by-value parameter serves as both input and output: the handler overwrites this copy,
    // which is then returned. A kind that leaves it untouched answers the offered area.
    msg.size = &area;
    SendElementMessage(msg);
    return area;
}

void CBkWindow::OnPaint(Dc& dc) { DrawElementText(dc, *this, innerText_); }

void CBkWindow::OnShowWindow(bool show) {
    if (show)
        state_ &= ~static_cast<uint32_t>(BkStateInvisible);
    else
        state_ |= BkStateInvisible;
}

void CBkWindow::OnWindowPosChanged(const WindowPos& pos) {
    // Moved with its old size before measuring, so code that reads the rect while measuring sees
    // the new origin.
    rect_ = rect_.Offset(pos.x - rect_.left, pos.y - rect_.top);
    Size size = SendMeasure(true, {pos.cx, pos.cy});
    rect_ = {pos.x, pos.y, pos.x + size.cx, pos.y + size.cy};
    // Full and fixed replace the measured extent. With x 10, an offered width of 200 and a
    // measured width of 60, the right edge is 70 on auto, 130 when fixed at 120, and 210 on full.
    if (posFlags_ & BkPosWidthFull) rect_.right = std::max(rect_.left, pos.x + pos.cx);
    else if (posFlags_ & BkPosWidthFixed) rect_.right = rect_.left + fixedWidth_;
    if (posFlags_ & BkPosHeightFull) rect_.bottom = std::max(rect_.top, pos.y + pos.cy);
    else if (posFlags_ & BkPosHeightFixed) rect_.bottom = rect_.top + fixedHeight_;
}

void CBkWindow::OnNcCalcSize(bool areaOffered, Size& size) {
    // All four items resolve within the offered area starting at 0, so only the differences matter
    // and the text is not measured. In an area 200 wide, "20,0,-10,30" gives x1 = 20 and x2 = 190,
    // a size of 170 by 30.
    if (pos_.count == 4) {
        int x1 = ResolvePosItem(pos_.items[0], 0, size.cx), x2 = ResolvePosItem(pos_.items[2], 0, size.cx);
        int y1 = ResolvePosItem(pos_.items[1], 0, size.cy), y2 = ResolvePosItem(pos_.items[3], 0, size.cy);
        size = {x2 - x1, y2 - y1};
        return;
    }
    size = MeasureElementText(*this, areaOffered, size);
}

void CBkWindow::MeasureWithOwnSize(bool areaOffered, Size& size, Size own) {
    // The qualified call keeps an override of OnNcCalcSize that uses this helper from calling
    // itself. An own size of 16 by 0 then sets the width to 16 and leaves the text's height.
    CBkWindow::OnNcCalcSize(areaOffered, size);
    if (pos_.count == 4) return;
    if (own.cx) size.cx = own.cx;
    if (own.cy) size.cy = own.cy;
}

BkNotify CBkWindow::NotifyHost(int code, const std::function<void(BkNotify&)>& fill) {
    BkNotify nm;
    // Without a host the fill function does not run, and the caller gets a default record whose
    // cancel is 0, the same as from a receiver that did not answer.
    if (!host_) return nm;
    nm.hwndFrom = host_;
    nm.idFrom = host_->ControlId();
    nm.code = code;
    nm.handle = handle_;
    nm.elementId = id_;
    // Runs after the header is set, so it can also overwrite header fields.
    if (fill) fill(nm);
    host_->Notify(nm.idFrom, nm);
    return nm;
}

void CBkWindow::SendElementMouse(int event) {
    NotifyHost(BkNotifyElementMouse, [event](BkNotify& nm) {
        nm.name = "wnd";
        nm.event = event;
    });
}

void CBkWindow::OnMouseMove(WPARAM, Point) {
    // The notify value is a bit mask: 1 reports moves, 2 reports leaving, 3 both.
    if (notify_ & 1) SendElementMouse(BkElementMouseMove);
}

void CBkWindow::OnMouseLeave() {
    if (notify_ & 2) SendElementMouse(BkElementMouseLeave);
}

void CBkWindow::RequestRepaint(const Rect& rect) {
    // A hidden element asks for nothing, so one about to be hidden must request its repaint before
    // the invisible bit is set.
    if (!IsShownDeep() || !host_ || !host_->IsWindow()) return;
    BkNotify nm;
    // Unlike NotifyHost, this record names no sending host and carries the element's id as the
    // sender id.
    nm.hwndFrom = nullptr;
    nm.idFrom = id_;
    nm.code = BkNotifyInvalidateRect;
    nm.handle = handle_;
    nm.elementId = id_;
    nm.rect = rect;
    host_->Notify(id_, nm);
}

}  // namespace skin
