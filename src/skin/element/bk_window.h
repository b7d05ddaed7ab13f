#pragma once
// CBkWindow: one windowless element of a tree hosted by one window. It is built from an
// XML element, placed by the "pos" layout, hit-tested, painted into the host's device
// context, and talks to its host through IBkHost.
#include <cstdint>
#include <functional>
#include <string>

#include <QRegion>

#include "skin/element/bk_attr_binder.h"
#include "skin/element/bk_host.h"
#include "skin/element/bk_object.h"
#include "skin/element/bk_pos.h"
#include "skin/element/bk_types.h"
#include "skin/gfx/bk_font.h"

namespace skin {

class Dc;
class BkStyle;

class CBkWindow : public CBkObject {
public:
    CBkWindow();
    ~CBkWindow() override;
    CBkWindow(const CBkWindow&) = delete;
    CBkWindow& operator=(const CBkWindow&) = delete;

    const char* ElementName() const override { return "window"; }
    bool LoadFromXml(pugi::xml_node xml) override;
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;

    virtual const std::wstring& TipText() const { return tip_; }
    virtual bool TakesHeaderPress() const { return headerPress_ != 0; }
    virtual void OnHostNotice(int code, WPARAM wp, LPARAM lp);
    virtual void ApplyCursor();
    // state = (state | add) & ~remove; answers the old state.
    virtual uint32_t ChangeState(uint32_t add, uint32_t remove);
    virtual void AttachHost(IBkHost* host) { host_ = host; }
    virtual BkElementHandle ElementAtPoint(int x, int y, int flag);
    virtual bool RepaintsOnStateChange() const;
    virtual bool HasChildren() const { return false; }
    // Paints the element when it meets the region (null = everywhere); answers whether it did.
    virtual bool PaintIfDirty(Dc& dc, const QRegion* region);
    // The area the element draws into: its rect, or more where a kind draws past it (a tick
    // box's label). Redraws of the element cover all of it.
    virtual Rect PaintRect() const { return rect_; }
    virtual void PaintBackground(Dc& dc);
    // The element message interface; answers whether the message was handled.
    virtual bool HandleMessage(IBkHost* host, const BkElementMsg& msg, LRESULT& result);

    // Called by the show/hide walk of the container above: `show` is what the container is
    // asked to become, `visible` whether this element would be seen under it.
    virtual void ShowWalk(bool show, bool visible);

    // --- queries --------------------------------------------------------------------------
    BkElementHandle Handle() const { return handle_; }
    BkElementHandle ParentHandle() const { return parent_; }
    void SetParentHandle(BkElementHandle parent) { parent_ = parent; }
    CBkWindow* Parent() const;
    IBkHost* Host() const { return host_; }
    int Id() const { return id_; }
    const Rect& GetRect() const { return rect_; }
    uint32_t PositionFlags() const { return posFlags_; }
    const BkPos& Pos() const { return pos_; }
    uint32_t State() const { return state_; }
    const std::wstring& InnerText() const { return innerText_; }
    void SetInnerText(const std::wstring& text) { innerText_ = text; }
    const std::string& ClassName() const { return class_; }
    const BkStyle& Style() const;
    COLORREF BgColor() const { return crBg_; }
    COLORREF TextColor() const { return crText_; }
    HFont Font() const { return font_; }
    int TextAlpha() const { return textAlpha_; }
    bool ForceStyle() const { return forceStyle_ != 0; }
    bool FixTextRect() const { return fixTextRect_ != 0; }
    uint32_t& CachedTextFormat() { return textFormat_; }
    const std::wstring& Href() const { return href_; }
    bool IsTransparent() const { return transparent_ != 0; }
    bool IsFloating() const { return (posFlags_ & BkPosFloat) != 0; }
    uint32_t VAlign() const { return valign_; }
    uint32_t HAlign() const { return align_; }
    int FixedWidth() const { return fixedWidth_; }
    int FixedHeight() const { return fixedHeight_; }
    bool IsHandled() const { return handled_ != 0; }

    // Neither the element nor any ancestor is invisible.
    bool IsShownDeep() const;
    // The element or an ancestor is disabled.
    bool IsDisabledDeep() const;

    // Asks the host to repaint `rect` (when the element is shown and the host exists).
    void RequestRepaint(const Rect& rect);
    void RequestRepaint() { RequestRepaint(PaintRect()); }

    // Clears the handled flag, calls HandleMessage without a host window, answers the result.
    LRESULT SendElementMessage(const BkElementMsg& msg);
    // A message without a typed payload (create, destroy, show, mouse).
    LRESULT SendElementMessage(unsigned message, WPARAM wp = 0, LPARAM lp = 0);
    // The messages with a payload, typed: WM_PAINT, WM_WINDOWPOSCHANGED, WM_NCCALCSIZE.
    void SendPaint(Dc& dc);
    void SendPlace(const WindowPos& pos);
    // Answers the size the element wants in `area` (offered) or on its own.
    Size SendMeasure(bool areaOffered, Size area);

protected:
    // Message handlers; each marks the message handled.
    virtual LRESULT OnCreate() { return 1; }
    virtual void OnDestroy() {}
    virtual void OnPaint(Dc& dc);
    virtual void OnShowWindow(bool show);
    virtual void OnWindowPosChanged(const WindowPos& pos);
    virtual void OnNcCalcSize(bool areaOffered, Size& size);
    virtual void OnMouseMove(WPARAM keys, Point pt);
    virtual void OnLButtonDown(WPARAM, Point) {}
    virtual void OnLButtonUp(WPARAM, Point) {}
    virtual void OnMouseLeave();

    // The base measurement with the nonzero dimensions of `own` (a skin's or an image's
    // size) in place of the text's; a four-value pos still gives the size.
    void MeasureWithOwnSize(bool areaOffered, Size& size, Size own);
    // Sends the host a notification from this element: header (host, host id, code),
    // element id; the caller fills the rest. Answers the record with the receiver's answer.
    BkNotify NotifyHost(int code, const std::function<void(BkNotify&)>& fill = nullptr);

    // Reads "width", "height" and "float" when the pos does not give the size.
    void LoadSizeAttributes(pugi::xml_node xml);
    void SendElementMouse(int event);
    void SetHandled(bool handled) { handled_ = handled ? 1 : 0; }
    Rect& MutableRect() { return rect_; }

private:
    static const BkAttrBinder<CBkWindow>& Attributes();

    BkElementHandle handle_;
    BkElementHandle parent_ = 0;
    IBkHost* host_ = nullptr;
    int id_ = 0;
    Rect rect_;
    uint32_t posFlags_ = 0;
    std::wstring innerText_;
    int fixedWidth_ = 0;
    int fixedHeight_ = 0;
    uint32_t state_ = 0;
    uint32_t valign_ = BkAlignTop;
    uint32_t align_ = BkAlignLeft;
    std::wstring href_;
    int transparent_ = 0;
    std::wstring tip_;
    std::string class_;
    COLORREF crBg_ = CLR_INVALID;
    COLORREF crText_ = CLR_INVALID;
    HFont font_ = nullptr;
    uint32_t textFormat_ = 0;
    int textAlpha_ = -1;
    int headerPress_ = 0;
    BkPos pos_;
    int forceStyle_ = 0;
    int fixTextRect_ = 1;
    int handled_ = 0;
    int notify_ = 0;
};

}  // namespace skin
