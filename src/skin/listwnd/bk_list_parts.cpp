/*
 * Gives list rows and the list's scroll bar their XML attributes, and does the bar's arithmetic
 * and painting. The bar works from three pixel values: page, content and position. SetRange() has
 * to follow a change of the view or content height, because the thumb, the highest position and
 * whether the bar shows derive from them. ThumbRect() turns the position into a thumb and
 * PositionAtThumbTop() goes the other way during a drag; neither moves the bar, which only
 * SetPosition() does.
 */
#include <algorithm>

#include <QPainterPath>

#include "skin/controls/bk_control_util.h"
#include "skin/element/bk_attr_binder.h"
#include "skin/gfx/dc.h"
#include "skin/listwnd/bk_list_item.h"
#include "skin/listwnd/bk_scroll_bar_wnd.h"
#include "skin/skins/bk_skin_base.h"

namespace skin {

const BkAttrBinder<CBkListItem>& CBkListItem::Attributes() {
    static const BkAttrBinder<CBkListItem> table = [] {
        BkAttrBinder<CBkListItem> t;
        t.Int("height", &CBkListItem::height_).Int("viewvisible", &CBkListItem::viewVisible_);
        return t;
    }();
    return table;
}

AttrResult CBkListItem::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    return ChainAttribute<CBkDialog>(*this, Attributes(), n, v, loading);
}

uint32_t ParseArgb(const std::string& text) {
    if (text.find(',') == std::string::npos) return ParseHex(text);
    uint32_t value = 0;
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t comma = text.find(',', start);
        // Each part is cut to its low 8 bits, so 256 counts as 0. "50,0,0,0" gives 0x32000000.
        value = (value << 8) | (static_cast<uint32_t>(ParseInt(text.substr(start, comma - start))) & 0xFF);
        if (comma == std::string::npos) {
            // A list that ends early keeps its parts in the high bytes and the rest become 0:
            // "50,10" is 0x320A here and 0x320A0000 after the shift.
            value <<= 8 * (3 - i);
            break;
        }
        start = comma + 1;
    }
    return value;
}

const BkAttrBinder<CBkWindowScollBar>& CBkWindowScollBar::Attributes() {
    static const BkAttrBinder<CBkWindowScollBar> table = [] {
        BkAttrBinder<CBkWindowScollBar> t;
        auto argb = [](uint32_t CBkWindowScollBar::*m) {
            return [m](CBkWindowScollBar& o, const std::string& v, bool) {
                // The comma operator stores the color first, then yields Changed, even when the
                // color is the same as before.
                return (o.*m = ParseArgb(v)), AttrResult::Changed;
            };
        };
        t.Bind("color_bar", argb(&CBkWindowScollBar::colorBar_));
        t.Bind("color_bar_hv", argb(&CBkWindowScollBar::colorBarHover_));
        t.Bind("color_bar_border", argb(&CBkWindowScollBar::colorBorder_));
        t.Int("rectanglebar", &CBkWindowScollBar::rectangleBar_)
            .Int("barwidth", &CBkWindowScollBar::barWidth_)
            .Int("permanent_hide", &CBkWindowScollBar::permanentHide_);
        return t;
    }();
    return table;
}

AttrResult CBkWindowScollBar::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    return ChainAttribute<CBkWindow>(*this, Attributes(), n, v, loading);
}

void CBkWindowScollBar::SetRange(int page, int content) {
    page_ = std::max(0, page);
    content_ = std::max(0, content);
    // Clamps the old position again, since a shorter content or a taller page lowers the maximum.
    SetPosition(pos_);
}

void CBkWindowScollBar::SetPosition(int pos) { pos_ = std::clamp(pos, 0, MaxPosition()); }

Rect CBkWindowScollBar::ThumbRect() const {
    const Rect& r = GetRect();
    // The thumb takes the page's share of the bar but at least 20 pixels, so it can still be
    // grabbed in a long list. A bar of 200 with page 200 and content 1000 gives 40.
    const int thumbHeight = std::max(20, r.Height() * page_ / std::max(1, content_));
    const int maxPos = std::max(1, MaxPosition());
    // Adding half of maxPos rounds to the nearest pixel. With a travel of 160, position 400 of 800
    // puts the thumb 80 below the bar's top, and PositionAtThumbTop() turns that 80 back into 400.
    const int top = r.top + ((r.Height() - thumbHeight) * pos_ + maxPos / 2) / maxPos;
    return {r.left, top, r.right, top + thumbHeight};
}

int CBkWindowScollBar::PositionAtThumbTop(int top) const {
    const Rect& r = GetRect();
    const int travel = r.Height() - ThumbRect().Height();
    // The thumb fills the bar, so there is no travel to divide by and the position stays.
    if (travel <= 0) return pos_;
    const int offset = std::clamp(top - r.top, 0, travel);
    // Rounded, so that the thumb stays under the pixel the mouse holds it by.
    return std::clamp((offset * MaxPosition() + travel / 2) / travel, 0, MaxPosition());
}

void CBkWindowScollBar::OnPaint(Dc& dc) {
    if (!IsBarShown()) return;
    const Rect& r = GetRect();
    if (CBkSkinBase* track = FindSkin("bk_scroll_bg")) track->Draw(dc, r, 0);
    const Rect thumb = ThumbRect();
    if (CBkSkinBase* skin = FindSkin("bk_scroll_bar")) {
        skin->Draw(dc, thumb, (State() & BkStateHover) ? 1 : 0);
        return;
    }
    const uint32_t argb = (State() & BkStateHover) ? colorBarHover_ : colorBar_;
    // QColor(QRgb) ignores the alpha byte, so it is set separately below.
    const QColor color(QRgb(argb & 0xFFFFFF));
    QColor fill = color;
    fill.setAlpha(static_cast<int>(argb >> 24));
    QPainterPath path;
    const QRectF box = thumb.ToQRect().adjusted(2, 0, -2, 0);
    if (rectangleBar_) path.addRect(box);
    else path.addRoundedRect(box, box.width() / 2, box.width() / 2);
    dc.SaveDC();
    dc.SetSmoothing(true);
    dc.FillPath(path, fill);
    dc.RestoreDC(-1);
}

}  // namespace skin
