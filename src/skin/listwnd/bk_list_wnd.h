#pragma once
// "listwnd": a vertical list of element rows ("listitem") with its own scroll bar. The
// rows are hosted by the list's message window, not by the real host: the list places
// them, hit-tests them, routes the mouse to them, repaints only the rows that are dirty,
// and reports what happens on them to the host as list notifications (code 14).
#include <memory>
#include <vector>

#include "skin/element/bk_host.h"
#include "skin/element/bk_panel.h"

namespace skin {

class CBkListItem;
class CBkWindowScollBar;
class CBkListWnd;

// Who may veto and follows the list's scrolling.
class IBkListCallback {
public:
    virtual ~IBkListCallback() = default;
    // Nonzero keeps the old position.
    virtual int OnListScrolling(int listId, int newPos) = 0;
    virtual void OnListScrolled(int listId, unsigned message, int newPos) = 0;
};

// A message that reached the message window; answers whether it was handled.
class IProcessMsgBack {
public:
    virtual ~IProcessMsgBack() = default;
    virtual bool ProcessMsgBack(BkNotify& nm) = 0;
};

// The hidden window ("bkmsgwnd") that hosts the rows: what rows ask of their host comes
// here, and the list decides what reaches the real host.
class CBkMsgWnd : public IBkHost {
public:
    CBkMsgWnd(CBkListWnd& list, IProcessMsgBack& back) : list_(list), back_(back) {}
    static constexpr const wchar_t* kWindowText = L"bkmsgwnd";

    bool IsWindow() const override;
    int ControlId() const override;
    LRESULT Notify(int idFrom, BkNotify& record) override;
    LRESULT NotifyParent(int, BkNotify&) override { return 0; }
    void SetCursor(int cursorId) override;
    void ShowRealWindow(int controlId, bool show) override;
    bool IsRealWindowVisible(int controlId) const override;
    void MoveRealWindow(int controlId, const Rect& rect) override;
    void InvalidateRealWindow(int controlId) override;
    void UpdateRealWindow(int controlId) override;
    void DestroyRealWindow(int controlId) override;
    void SetElementTip(BkElementHandle element, const std::wstring& tip) override;
    void ClearElementTip(BkElementHandle element) override;
    void RedrawElement(BkElementHandle element) override;
    bool OpenHref(const std::wstring& href) override;
    void PostToUi(std::function<void()> work) override;

private:
    CBkListWnd& list_;
    IProcessMsgBack& back_;
};

class CBkListWnd : public CBkDialog, private IProcessMsgBack {
public:
    static constexpr int kWheelStep = 65;  // pixels per notch (120 units of delta)

    CBkListWnd();
    ~CBkListWnd() override;
    const char* ElementName() const override { return "listwnd"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;
    bool LoadChildElements(pugi::xml_node first) override;
    void AttachHost(IBkHost* host) override;
    BkElementHandle ElementAtPoint(int x, int y, int flag) override;
    bool PaintIfDirty(Dc& dc, const QRegion* region) override;
    bool HandleMessage(IBkHost* host, const BkElementMsg& msg, LRESULT& result) override;
    CBkWindow* FindById(int id) override;

    void SetListCallback(IBkListCallback* callback) { callback_ = callback; }
    size_t RowCount() const { return rows_.size(); }
    CBkListItem* Row(size_t i) const { return rows_.at(i).get(); }
    // The row's rectangle in the list's (the host's) coordinates.
    Rect RowRect(size_t i) const;
    const Rect& ViewRect() const { return view_; }
    int ScrollPosition() const;
    CBkWindowScollBar* ScrollBar() const { return scrollBar_.get(); }
    // Replaces the rows by the same rows in another order (the handles of the current rows).
    bool SetRowOrder(const std::vector<BkElementHandle>& handles);
    // How many rows the last paint touched (rows outside the dirty region are skipped).
    int RowsPaintedLastTime() const { return rowsPainted_; }

    // The message window's view of the list.
    IBkHost* RealHost() const { return Host(); }
    // Repaints a rectangle of a row element (row coordinates), clipped to the view.
    void InvalidateRowRect(BkElementHandle element, const Rect& rect);

protected:
    void OnWindowPosChanged(const WindowPos& pos) override;
    void OnDestroy() override;

private:
    bool ProcessMsgBack(BkNotify& nm) override;
    void Layout();
    // Scrolls to a position (clamped) unless the list callback vetoes it.
    void ScrollTo(int pos, unsigned message);
    void Wheel(int delta);
    bool IsOnBar(Point pt) const;
    // A press on the shown scroll bar takes the thumb, or pages towards the press.
    bool BarButtonDown(Point pt);
    void EndThumbDrag(bool overBar);
    void SetBarHover(bool hover);
    // The row holding an element, or -1.
    int RowOf(BkElementHandle element) const;
    // The row and the element of it under a point (list coordinates).
    std::pair<int, BkElementHandle> HitRow(Point pt) const;
    void SendToElement(BkElementHandle element, unsigned message, Point pt, WPARAM wp = 0);
    void NotifyList(int row, BkElementHandle element, int rowEvent, int childEvent);
    void ChangeElementState(BkElementHandle element, uint32_t add, uint32_t remove);
    void MouseMove(Point pt, WPARAM keys);
    void LButtonDown(Point pt, WPARAM keys);
    void LButtonUp(Point pt, WPARAM keys);
    void MouseLeave();

    CBkMsgWnd msgWnd_;
    std::vector<std::unique_ptr<CBkListItem>> rows_;
    std::vector<int> rowTops_;  // in content coordinates
    std::unique_ptr<CBkWindowScollBar> scrollBar_;
    IBkListCallback* callback_ = nullptr;
    std::string scrollClass_ = "listscrollbar";
    int externLine_ = 1;
    int wheelMove_ = 0;
    Rect view_;
    int contentHeight_ = 0;
    BkElementHandle hover_ = 0;
    BkElementHandle pushed_ = 0;
    // While the thumb is held: the mouse's offset from the thumb's top; -1 otherwise.
    int thumbGrip_ = -1;
    int rowsPainted_ = 0;
};

}  // namespace skin
