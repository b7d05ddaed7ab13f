#pragma once
// "tabctrl": a strip of tabs (top or left) over pages; one page is current and shown.
// Selecting a page is offered to the host first, which may refuse it.
#include <memory>
#include <string>
#include <vector>

#include "skin/controls/bk_tab.h"

namespace skin {

class CBkTabCtrl : public CBkContainerWnd {
public:
    ~CBkTabCtrl() override;
    const char* ElementName() const override { return "tabctrl"; }
    bool LoadFromXml(pugi::xml_node xml) override;
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;
    void AttachHost(IBkHost* host) override;
    BkElementHandle ElementAtPoint(int x, int y, int flag) override;
    bool PaintIfDirty(Dc& dc, const QRegion* region) override;
    void OnHostNotice(int code, WPARAM wp, LPARAM lp) override;
    void ShowWalk(bool show, bool visible) override;
    CBkWindow* FindById(int id) override;

    // Offers page n to the host and makes it current; answers whether page n is current
    // afterwards (false when refused or out of range).
    bool SelectPage(int n);
    int CurrentPage() const { return cursel_; }
    int HoverTab() const { return hover_; }
    size_t PageCount() const { return pages_.size(); }
    CBkTab* Page(size_t i) const { return pages_[i].get(); }
    // Tab i's rect in the strip (empty for a hidden tab).
    Rect TabRect(int i) const;
    const Rect& PageArea() const { return pageArea_; }

protected:
    void OnDestroy() override { DestroyPages(); }
    void OnPaint(Dc& dc) override;
    void OnShowWindow(bool show) override;
    void OnWindowPosChanged(const WindowPos& pos) override;
    void OnMouseMove(WPARAM keys, Point pt) override;
    void OnMouseLeave() override;
    void OnLButtonDown(WPARAM keys, Point pt) override;

private:
    static const BkAttrBinder<CBkTabCtrl>& Attributes();
    void DestroyPages();
    bool IsTop() const { return tabAlign_ == 0; }
    Size TabSize() const;
    // The rect less the strip and the gap.
    Rect FrameRect() const;
    void PlacePage(CBkTab& page);
    void DrawTab(Dc& dc, int i, int skinState, HFont titleFont);
    void DrawTitle(Dc& dc, const std::wstring& title, Rect rect);
    int VisibleTabsFrom(int i) const;

    int cursel_ = 0;
    int tabSpacing_ = 0;
    int tabPos_ = 0;
    int framePos_ = 0;
    int tabWidth_ = 0;
    int tabHeight_ = 0;
    int vertFont_ = 0;
    std::string tabSkin_;
    std::string frameSkin_;
    std::string iconSkin_;
    std::string splitterSkin_;
    int iconX_ = 0, iconY_ = 0;
    int textX_ = 0, textY_ = 0;
    COLORREF tabText_ = CLR_INVALID;
    HFont selFont_ = nullptr;
    uint32_t tabAlign_ = 0;  // 0 top, 1 left
    int hover_ = -1;
    std::vector<std::unique_ptr<CBkTab>> pages_;
    Rect pageArea_;
};

}  // namespace skin
