/*
 * Builds one page per "tab" child, draws the strip and frame, and shows the page that cursel_
 * names. The strip's geometry is computed from the attributes on demand, while the page area is
 * stored at each placement and reused when a page is selected. Mouse moves and presses are tested
 * against the same tab rectangles that painting uses. A press goes through SelectPage, where the
 * host can refuse before anything changes. An index in pages_ counts pages with hidden tabs too;
 * only the place in the strip skips them.
 */
#include "skin/controls/bk_tab_ctrl.h"

#include <cstdlib>

#include "skin/controls/bk_control_util.h"
#include "skin/element/bk_xml.h"
#include "skin/gfx/dc.h"
#include "skin/skins/bk_skin_base.h"
#include "skin/style/bk_font_pool.h"
#include "skin/style/bk_style.h"
#include "skin/style/element_paint.h"

namespace skin {

namespace {
// For horizontal titles: an ampersand is drawn as it stands, and a title too wide for its tab ends
// in an ellipsis.
constexpr uint32_t kTitleFormat = DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOCLIP | DT_NOPREFIX | DT_END_ELLIPSIS;
}  // namespace

const BkAttrBinder<CBkTabCtrl>& CBkTabCtrl::Attributes() {
    static const BkAttrBinder<CBkTabCtrl> table = [] {
        BkAttrBinder<CBkTabCtrl> t;
        // "cursel" only stores the number: no host is asked and no page is shown or hidden.
        // LoadFromXml settles it once the pages exist.
        t.Int("cursel", &CBkTabCtrl::cursel_)
            .Int("tabspacing", &CBkTabCtrl::tabSpacing_)
            .Int("tabpos", &CBkTabCtrl::tabPos_)
            .Int("framepos", &CBkTabCtrl::framePos_)
            .Int("tabwidth", &CBkTabCtrl::tabWidth_)
            .Int("tabheight", &CBkTabCtrl::tabHeight_)
            .Int("vertfont", &CBkTabCtrl::vertFont_)
            .Narrow("tabskin", &CBkTabCtrl::tabSkin_)
            .Narrow("frameskin", &CBkTabCtrl::frameSkin_)
            .Narrow("iconskin", &CBkTabCtrl::iconSkin_)
            .Narrow("splitterskin", &CBkTabCtrl::splitterSkin_)
            .Int("icon-x", &CBkTabCtrl::iconX_)
            .Int("icon-y", &CBkTabCtrl::iconY_)
            .Int("text-x", &CBkTabCtrl::textX_)
            .Int("text-y", &CBkTabCtrl::textY_)
            .Color("tabtext", &CBkTabCtrl::tabText_)
            .Font("Selfont", &CBkTabCtrl::selFont_)
            .Enum("tabalign", &CBkTabCtrl::tabAlign_, {{"top", 0}, {"left", 1}}, AttrResult::Changed);
        return t;
    }();
    return table;
}

CBkTabCtrl::~CBkTabCtrl() { DestroyPages(); }

// Each page gets WM_DESTROY while it still exists and is deleted right after. Both OnDestroy and
// the destructor come here; the later call finds an empty list and does nothing.
void CBkTabCtrl::DestroyPages() {
    for (auto& page : pages_) {
        page->SendElementMessage(WM_DESTROY);
        page.reset();
    }
    pages_.clear();
}

AttrResult CBkTabCtrl::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    return ChainAttribute<CBkContainerWnd>(*this, Attributes(), n, v, loading);
}

bool CBkTabCtrl::LoadFromXml(pugi::xml_node xml) {
    if (!CBkContainerWnd::LoadFromXml(xml)) return false;
    // Loading again replaces the pages instead of adding to them.
    DestroyPages();
    for (pugi::xml_node x = FirstElement(xml, "tab"); x; x = NextElement(x, "tab")) {
        auto page = std::make_unique<CBkTab>();
        // Parent and host are set before the load, so the page already has them while it builds
        // its content.
        page->SetParentHandle(Handle());
        page->AttachHost(Host());
        page->LoadFromXml(x);
        // Set after the load, so it follows any "pos" the page's own XML gave.
        page->SetAttribute("pos", "0,0,-0,-0", true);
        pages_.push_back(std::move(page));
    }
    int firstVisible = -1;
    for (size_t i = 0; i < pages_.size() && firstVisible < 0; ++i)
        if (!pages_[i]->IsTabHidden()) firstVisible = static_cast<int>(i);
    // 0 is also the default, so it means the first page with a tab: with page 0 hidden and page 1
    // not, cursel_ becomes 1.
    if (cursel_ == 0 && firstVisible >= 0) cursel_ = firstVisible;
    const bool curselUsable = cursel_ >= 0 && cursel_ < static_cast<int>(pages_.size()) && !pages_[cursel_]->IsTabHidden();
    // An index past the end or on a hidden tab falls back the same way. A negative one is kept and
    // leaves every page hidden.
    if (!curselUsable && cursel_ > 0 && firstVisible >= 0) cursel_ = firstVisible;
    for (size_t i = 0; i < pages_.size(); ++i)
        pages_[i]->SendElementMessage(WM_SHOWWINDOW, static_cast<int>(i) == cursel_ ? 1 : 0);
    return true;
}

void CBkTabCtrl::AttachHost(IBkHost* host) {
    CBkContainerWnd::AttachHost(host);
    for (auto& page : pages_) page->AttachHost(host);
}

// A width or height attribute of 0 means the tab skin's own size.
Size CBkTabCtrl::TabSize() const {
    Size skin = SkinSize(tabSkin_);
    return {tabWidth_ ? tabWidth_ : skin.cx, tabHeight_ ? tabHeight_ : skin.cy};
}

Rect CBkTabCtrl::TabRect(int i) const {
    if (i < 0 || i >= static_cast<int>(pages_.size()) || pages_[i]->IsTabHidden()) return {};
    // k counts the visible tabs before this one, so hidden tabs leave no hole. With tabs 80 wide,
    // spacing 4 and "tabpos" 10, tab 2 after one hidden and one visible tab starts at 84 + 10 = 94
    // from the left.
    int k = 0;
    for (int j = 0; j < i; ++j)
        if (!pages_[j]->IsTabHidden()) ++k;
    const Size size = TabSize();
    const Rect& r = GetRect();
    // The step uses the attributes themselves: without "tabwidth" every tab of a top strip
    // starts at the same x.
    if (IsTop()) return Rect::FromXywh(r.left + k * (tabSpacing_ + tabWidth_) + tabPos_, r.top, size.cx, size.cy);
    return Rect::FromXywh(r.left, r.top + k * (tabSpacing_ + tabHeight_) + tabPos_, size.cx, size.cy);
}

Rect CBkTabCtrl::FrameRect() const {
    // Cuts the strip off one side only; a negative "framepos" lets the frame reach under the tabs.
    Rect r = GetRect();
    const Size size = TabSize();
    if (IsTop())
        r.top += framePos_ + size.cy;
    else
        r.left += framePos_ + size.cx;
    return r;
}

void CBkTabCtrl::PlacePage(CBkTab& page) {
    page.SendPlace(WindowPos{pageArea_.left, pageArea_.top, pageArea_.Width(), pageArea_.Height()});
}

void CBkTabCtrl::OnWindowPosChanged(const WindowPos& pos) {
    CBkContainerWnd::OnWindowPosChanged(pos);
    const BkStyle& style = Style();
    // This is the one place that sets pageArea_, so changed strip or margin values reach the pages
    // at the next placement.
    pageArea_ = FrameRect().Deflated(style.xMargin, style.yMargin);
    for (auto& page : pages_) PlacePage(*page);
}

BkElementHandle CBkTabCtrl::ElementAtPoint(int x, int y, int flag) {
    if (!GetRect().Contains(x, y)) return 0;
    if (cursel_ >= 0 && cursel_ < static_cast<int>(pages_.size())) {
        CBkTab& page = *pages_[cursel_];
        if (!(page.State() & BkStateInvisible) && !page.IsTransparent()) {
            if (BkElementHandle hit = page.ElementAtPoint(x, y, flag)) return hit;
        }
    }
    // The strip, and page areas where no element answers, belong to the control itself.
    return Handle();
}

bool CBkTabCtrl::PaintIfDirty(Dc& dc, const QRegion* region) {
    if (!CBkContainerWnd::PaintIfDirty(dc, region)) return false;
    BkPaintContext ctx;
    BeginTextPaint(dc, *this, ctx);
    // Pages are painted after the control's own paint, and their invisible state decides, not
    // cursel_.
    for (auto& page : pages_)
        if (!(page->State() & BkStateInvisible)) page->PaintIfDirty(dc, region);
    EndTextPaint(dc, ctx);
    return true;
}

void CBkTabCtrl::OnHostNotice(int code, WPARAM wp, LPARAM lp) {
    for (auto& page : pages_) page->OnHostNotice(code, wp, lp);
}

void CBkTabCtrl::ShowWalk(bool show, bool visible) {
    // Pages other than the current one are walked with false even while showing, so their real
    // windows do not appear over the current page.
    for (size_t i = 0; i < pages_.size(); ++i)
        pages_[i]->WalkRealWindows(show && visible && static_cast<int>(i) == cursel_);
}

CBkWindow* CBkTabCtrl::FindById(int id) {
    // Searches pages in order, each with its content before the next, including pages not shown;
    // the first match wins.
    for (auto& page : pages_) {
        if (page->Id() == id) return page.get();
        if (CBkWindow* found = page->FindById(id)) return found;
    }
    return nullptr;
}

void CBkTabCtrl::OnShowWindow(bool show) {
    CBkContainerWnd::OnShowWindow(show);
    // Only the current page follows the control; the others stay hidden when it is shown again.
    if (cursel_ >= 0 && cursel_ < static_cast<int>(pages_.size()))
        pages_[cursel_]->SendElementMessage(WM_SHOWWINDOW, show ? 1 : 0);
}

int CBkTabCtrl::VisibleTabsFrom(int i) const {
    int n = 0;
    for (size_t j = static_cast<size_t>(i); j < pages_.size(); ++j)
        if (!pages_[j]->IsTabHidden()) ++n;
    return n;
}

void CBkTabCtrl::DrawTitle(Dc& dc, const std::wstring& title, Rect rect) {
    if (title.empty()) return;
    const BkStyle& style = Style();
    if (!vertFont_) {
        if (style.shadow) {
            Rect shadow = rect;
            dc.DrawShadowText(title, shadow, kTitleFormat, dc.GetTextColor(), style.crShadow, 2, 2);
        } else {
            dc.DrawText(title, rect, kTitleFormat);
        }
        return;
    }
    // Characters stacked one per line, the stack centred in the tab.
    BkFontPool& pool = BkFontPool::Instance();
    // Added to each character's height for this face only; abs makes the base height usable
    // whatever its sign.
    const int extra = pool.IsYaHeiFace() ? std::abs(pool.BaseHeight()) + FontSizeSteps(dc.CurrentFont()) : 0;
    int total = 0;
    std::vector<int> heights;
    for (wchar_t c : title) {
        // Measured with the font now in the DC, so the caller must select the title font first.
        heights.push_back(dc.GetTextExtent(std::wstring_view(&c, 1)).cy + extra);
        total += heights.back();
    }
    // Three characters of 20 in a tab 100 high start 20 below its top. A stack taller than the tab
    // starts above it and spills evenly at both ends.
    int y = rect.top + (rect.Height() - total) / 2;
    for (size_t i = 0; i < title.size(); ++i) {
        Rect line{rect.left, y, rect.right, y + heights[i]};
        dc.DrawText(std::wstring_view(&title[i], 1), line, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOCLIP);
        y += heights[i];
    }
}

void CBkTabCtrl::DrawTab(Dc& dc, int i, int skinState, HFont titleFont) {
    const Rect tab = TabRect(i);
    if (CBkSkinBase* skin = FindSkin(tabSkin_)) skin->Draw(dc, tab, skinState);
    // The icon skin's state is the page index, so hidden tabs use up an icon too.
    if (CBkSkinBase* icon = FindSkin(iconSkin_)) icon->Draw(dc, tab.Offset(iconX_, iconY_), i);
    // A null titleFont keeps the font that OnPaint selected.
    HFont old = titleFont ? dc.SelectFont(titleFont) : nullptr;
    DrawTitle(dc, pages_[i]->Title(), tab.Offset(textX_, textY_));
    if (titleFont) dc.SelectFont(old);
}

void CBkTabCtrl::OnPaint(Dc& dc) {
    const BkStyle& style = Style();
    if (CBkSkinBase* frame = FindSkin(frameSkin_)) frame->Draw(dc, FrameRect(), 0);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    // The first colour that is set wins: "tabtext", the element's text colour, then the style's.
    // If none is, the DC keeps its own.
    COLORREF text = tabText_ != CLR_INVALID ? tabText_ : TextColor() != CLR_INVALID ? TextColor() : style.crText;
    const COLORREF oldColor = dc.GetTextColor();
    if (text != CLR_INVALID) dc.SetTextColor(text);
    const HFont oldFont = dc.SelectFont(style.font ? style.font : BkFontPool::Instance().Get(0));

    CBkSkinBase* splitter = FindSkin(splitterSkin_);
    for (int i = 0; i < static_cast<int>(pages_.size()); ++i) {
        if (pages_[i]->IsTabHidden()) continue;
        // The count includes this tab, so more than 1 means another visible tab follows; the last
        // one gets no splitter.
        if (splitter && VisibleTabsFrom(i) > 1) {
            const Rect tab = TabRect(i);
            // Centred in the gap: after a tab ending at 100 with spacing 10, a splitter 4 wide
            // starts at 103.
            const Size s = splitter->GetSize();
            Rect at = IsTop() ? Rect::FromXywh(tab.right + (tabSpacing_ - s.cx) / 2, tab.top, s.cx, s.cy)
                              : Rect::FromXywh(tab.left, tab.bottom + (tabSpacing_ - s.cy) / 2, s.cx, s.cy);
            splitter->Draw(dc, at, -1);
        }
        if (i != cursel_) DrawTab(dc, i, i == hover_ ? 1 : 0, nullptr);
    }
    // The current tab is drawn last, so it lies over its neighbours where they overlap. The
    // style's hover font and colour serve it, and "Selfont" overrides that font for the title.
    if (cursel_ >= 0 && cursel_ < static_cast<int>(pages_.size()) && !pages_[cursel_]->IsTabHidden()) {
        if (style.hoverFont) dc.SelectFont(style.hoverFont);
        if (style.crHoverText != CLR_INVALID) dc.SetTextColor(style.crHoverText);
        DrawTab(dc, cursel_, 2, selFont_);
    }
    dc.SetTextColor(oldColor);
    dc.SelectFont(oldFont);
    dc.SetBkMode(oldMode);
}

bool CBkTabCtrl::SelectPage(int n) {
    const int old = cursel_;
    // The host is asked even when n is already current or out of range.
    BkNotify answer = NotifyHost(BkNotifyTabChanging, [n, old](BkNotify& nm) {
        nm.newIndex = n;
        nm.oldIndex = old;
    });
    if (answer.cancel) return false;
    // Compares with cursel_ as it is after the call, because the host may have changed it while
    // answering.
    if (n == cursel_) return true;
    if (n < 0 || n >= static_cast<int>(pages_.size())) return false;
    if (old >= 0 && old < static_cast<int>(pages_.size())) RequestRepaint(TabRect(old));
    RequestRepaint(TabRect(n));
    if (old >= 0 && old < static_cast<int>(pages_.size())) pages_[old]->SendElementMessage(WM_SHOWWINDOW, 0);
    cursel_ = n;
    pages_[n]->SendElementMessage(WM_SHOWWINDOW, 1);
    // Placed before the repaint request, in the area stored by the last placement.
    PlacePage(*pages_[n]);
    RequestRepaint(pageArea_);
    return true;
}

void CBkTabCtrl::OnMouseMove(WPARAM keys, Point pt) {
    CBkContainerWnd::OnMouseMove(keys, pt);
    // -1 stands for no hover. The current tab never counts as hovered, so moving onto it clears
    // the highlight.
    int next = -1;
    for (int i = 0; i < static_cast<int>(pages_.size()) && next < 0; ++i)
        if (i != cursel_ && !pages_[i]->IsTabHidden() && TabRect(i).Contains(pt.x, pt.y)) next = i;
    if (next == hover_) return;
    const int old = hover_;
    hover_ = next;
    if (old >= 0) RequestRepaint(TabRect(old));
    if (next >= 0) RequestRepaint(TabRect(next));
    NotifyHost(BkNotifyTabHover, [old, next](BkNotify& nm) {
        nm.oldIndex = old;
        nm.newIndex = next;
    });
}

void CBkTabCtrl::OnMouseLeave() {
    CBkContainerWnd::OnMouseLeave();
    if (hover_ < 0) return;
    const int old = hover_;
    RequestRepaint(TabRect(old));
    NotifyHost(BkNotifyTabHover, [old](BkNotify& nm) {
        nm.oldIndex = old;
        nm.newIndex = -1;
    });
    hover_ = -1;
}

void CBkTabCtrl::OnLButtonDown(WPARAM keys, Point pt) {
    CBkContainerWnd::OnLButtonDown(keys, pt);
    for (int i = 0; i < static_cast<int>(pages_.size()); ++i) {
        // A press on the current tab is skipped here, so the host is not asked about it.
        if (i == cursel_ || pages_[i]->IsTabHidden() || !TabRect(i).Contains(pt.x, pt.y)) continue;
        SelectPage(i);
        // Stop after one selection: cursel_ may have changed, and an overlapping tab further on
        // could match as well.
        return;
    }
}

}  // namespace skin
