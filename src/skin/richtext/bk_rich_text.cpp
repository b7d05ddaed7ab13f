/*
 * Shows marked-up text with clickable links, keeping its own copy of the markup and laying it out
 * while painting. The first paint after new content or a new placement walks the markup and
 * records the link rectangles; later paints reuse them until the layout is cleared. Text is drawn
 * during the walk and links after it, in the colors that fit the hover state. The mouse handlers
 * test against the recorded rectangles, so links respond only once a paint has happened. Hover and
 * press are indexes into the link list and have to be reset along with it.
 */
#include "skin/richtext/bk_rich_text.h"

#include <cstdlib>

#include "skin/element/bk_xml.h"
#include "skin/gfx/dc.h"
#include "skin/style/bk_font_pool.h"
#include "skin/style/bk_style_pool.h"
#include "skin/style/element_paint.h"

namespace skin {

CBkRichText::CBkRichText() = default;
CBkRichText::~CBkRichText() = default;

const BkAttrBinder<CBkRichText>& CBkRichText::Attributes() {
    // Built on the first call and then shared by all elements of this class; the handlers get the
    // element as a parameter, so the table holds no element's state.
    static const BkAttrBinder<CBkRichText> table = [] {
        BkAttrBinder<CBkRichText> t;
        t.Bind("defaultfont", [](CBkRichText& e, const std::string& v, bool) {
             e.defaultFont_ = ParseFontCode(v);
             return AttrResult::Changed;
         })
            .Bind("linkclass", [](CBkRichText& e, const std::string& v, bool) {
                // A copy: the element keeps its link look even when the pool reloads.
                e.linkStyle_ = BkStylePool::Instance().Get(v);
                return AttrResult::Changed;
            })
            .Int("forcecursor", &CBkRichText::forceCursor_)
            .Bind("adjustpos", [](CBkRichText& e, const std::string& v, bool) {
                e.adjusted_ = ParseInt(v) != 0;
                return AttrResult::Changed;
            })
            .Int("autoadjustyahei", &CBkRichText::autoAdjustYaHei_);
        return t;
    }();
    return table;
}

AttrResult CBkRichText::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    return ChainAttribute<CBkWindow>(*this, Attributes(), n, v, loading);
}

void CBkRichText::SetContent(pugi::xml_node root) {
    content_ = std::make_unique<pugi::xml_document>();
    // The copy frees the element from the caller's document. The copied root becomes the
    // document's first child, which is the node OnPaint walks.
    content_->append_copy(root);
    links_.clear();
    laidOut_ = false;
    hovered_ = pressed_ = -1;
}

void CBkRichText::ClearLayout() {
    adjusted_ = false;
    yaheiRect_.reset();
    links_.clear();
    laidOut_ = false;
    // With no hovered link a release reports no click until the mouse moves over a newly recorded
    // link.
    hovered_ = -1;
}

bool CBkRichText::LoadFromXml(pugi::xml_node xml) {
    if (!CBkWindow::LoadFromXml(xml)) return false;
    SetContent(xml);
    return true;
}

bool CBkRichText::SetMarkup(const std::string& markup) {
    // The wrapper gives the parser a single root, so mixed content such as "a<b>c</b>" is
    // accepted.
    auto doc = ParseXmlDocument("<richtext>" + markup + "</richtext>");
    if (!doc || !doc->document_element()) return false;
    SetContent(doc->document_element());
    RequestRepaint();
    if (IsShownDeep()) SendElementMessage(WM_SHOWWINDOW, 1);
    return true;
}

void CBkRichText::OnWindowPosChanged(const WindowPos& pos) {
    CBkWindow::OnWindowPosChanged(pos);
    ClearLayout();
}

void CBkRichText::AdjustForYaHei() {
    BkFontPool& pool = BkFontPool::Instance();
    if (!autoAdjustYaHei_ || adjusted_ || !pool.IsYaHeiFace()) return;
    const BkStyle& style = Style();
    // The size step is a signed byte in bits 8 to 15 of the font code: 0xFE there means -2.
    const int d = static_cast<int8_t>((defaultFont_ >> 8) & 0xFF);
    Rect r = GetRect().Deflated(style.xMargin, style.yMargin);
    AdjustRectForYaHei(r, style.textFormat, d, pool.BaseHeight());
    // Until the next placement the adjusted rect is the element's.
    MutableRect() = r;
    yaheiRect_ = r;
    adjusted_ = true;
}

void CBkRichText::OnPaint(Dc& dc) {
    if (!content_) return;
    BkFontPool& pool = BkFontPool::Instance();
    const BkStyle& style = Style();
    const HFont oldFont = dc.SelectFont(pool.Get(defaultFont_));
    AdjustForYaHei();
    // After the adjustment GetRect() already has the margins taken off. Deflating it again on each
    // paint would shrink the text area twice, for instance from 5..95 to 10..90 with a margin of
    // 5, so the stored rect is used.
    const Rect text = yaheiRect_ ? *yaheiRect_ : GetRect().Deflated(style.xMargin, style.yMargin);
    dc.SaveDC();
    dc.IntersectClipRect(text);
    const int oldMode = dc.SetBkMode(TRANSPARENT);

    RichLayout layout;
    layout.left = text.left;
    layout.limit = text.right;
    layout.lineSpacing = style.lineSpacing;
    layout.spacing = style.spacing;
    layout.linkFont = linkStyle_.font;
    int x0 = text.left;
    if (style.textFormat & DT_CENTER) {
        // Where single-line content ends decides where it starts.
        std::vector<RichLink> scratch;
        RichLayout measure = layout;
        // The trial walk draws nothing and records its links in the scratch list, leaving links_
        // untouched.
        measure.draw = false;
        measure.record = true;
        Point end = RichTextWalker(dc, measure, scratch).Walk(content_->first_child(), {text.left, text.top}, defaultFont_);
        // With left 10, right 110 and a walk ending at 70, the free 40 is halved and the text
        // starts at 30. The end includes the spacing after the last run.
        x0 = text.left + (text.right - end.x) / 2;
    }
    // Recording again without clearing would list each link twice. When already laid out, the
    // walker reads links_ to find where to continue after each link.
    layout.record = !laidOut_;
    layout.trace = trace_;
    if (!laidOut_) links_.clear();
    RichTextWalker(dc, layout, links_).Walk(content_->first_child(), {x0, text.top}, defaultFont_);
    DrawLinks(dc);

    dc.SetBkMode(oldMode);
    dc.RestoreDC(-1);
    // The default font was selected before SaveDC, so restoring the DC does not bring back the
    // caller's font; this line does.
    dc.SelectFont(oldFont);
    laidOut_ = true;
}

void CBkRichText::DrawLinks(Dc& dc) {
    if (links_.empty()) return;
    const HFont baseFont = linkStyle_.font ? linkStyle_.font : dc.CurrentFont();
    const COLORREF styleColor = IsDisabledDeep() ? linkStyle_.crDisabledText : linkStyle_.crText;
    const COLORREF baseColor = styleColor != CLR_INVALID ? styleColor : dc.GetTextColor();
    for (size_t i = 0; i < links_.size(); ++i) {
        const RichLink& link = links_[i];
        HFont font = baseFont;
        COLORREF color = baseColor;
        if (static_cast<int>(i) == hovered_) {
            // The hover font applies only when the style also sets a normal font. A link's rect
            // was measured in the normal font, and DT_NOCLIP lets a wider hover font run past it.
            if (linkStyle_.font && linkStyle_.hoverFont) font = linkStyle_.hoverFont;
            if (!link.hoverColor.empty())
                color = ParseColor(link.hoverColor);
            else if (linkStyle_.crText != CLR_INVALID && linkStyle_.crHoverText != CLR_INVALID)
                color = linkStyle_.crHoverText;
        } else if (!link.color.empty()) {
            // The tag's own "color" counts only while the link is not hovered; a hovered link uses
            // "hover_color", then the style's hover color, then the base color.
            color = ParseColor(link.color);
        }
        dc.SelectFont(font);
        dc.SetTextColor(color);
        Rect at = link.rect;
        dc.DrawText(link.text, at, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
        if (trace_) trace_->push_back({link.text, link.rect, font, color});
    }
    dc.SelectFont(baseFont);
    dc.SetTextColor(baseColor);
}

void CBkRichText::RepaintLink(int index) {
    // The range check lets callers pass hovered_ as it is, including -1 for no link.
    if (index >= 0 && index < static_cast<int>(links_.size())) RequestRepaint(links_[index].rect);
}

void CBkRichText::OnMouseMove(WPARAM keys, Point pt) {
    CBkWindow::OnMouseMove(keys, pt);
    int next = -1;
    for (size_t i = 0; i < links_.size() && next < 0; ++i)
        if (links_[i].rect.Contains(pt.x, pt.y)) next = static_cast<int>(i);
    // Leaving early avoids a repaint on every move within one link. Otherwise both the old and the
    // new link are repainted, since each changes its look.
    if (next == hovered_) return;
    RepaintLink(hovered_);
    RepaintLink(next);
    hovered_ = next;
}

void CBkRichText::OnMouseLeave() {
    CBkWindow::OnMouseLeave();
    RepaintLink(hovered_);
    hovered_ = -1;
}

void CBkRichText::OnLButtonDown(WPARAM keys, Point pt) {
    CBkWindow::OnLButtonDown(keys, pt);
    // This relies on an earlier mouse move having set hovered_; a press beside the links stores
    // -1.
    pressed_ = hovered_;
}

void CBkRichText::OnLButtonUp(WPARAM keys, Point pt) {
    CBkWindow::OnLButtonUp(keys, pt);
    const int pressed = pressed_;
    // Cleared before any return, so a press never carries over to a later release.
    pressed_ = -1;
    IBkHost* host = Host();
    // A click needs press and release on the same link: pressing link 2 and releasing over link 1
    // reports nothing. Since hovered_ is reset whenever links_ is emptied, an index equal to it is
    // within the list.
    if (pressed < 0 || pressed != hovered_ || !host) return;
    BkNotify nm;
    nm.hwndFrom = host;
    nm.idFrom = host->ControlId();
    nm.code = BkNotifyClick;
    nm.handle = Handle();
    nm.elementId = links_[static_cast<size_t>(pressed)].id;
    nm.name = "richtext";
    host->NotifyParent(nm.idFrom, nm);
}

void CBkRichText::ApplyCursor() {
    if (!Host()) return;
    // A non-zero "forcecursor" shows the hand over the whole element, not just over links.
    Host()->SetCursor(forceCursor_ || hovered_ >= 0 ? IDC_HAND : IDC_ARROW);
}

}  // namespace skin
