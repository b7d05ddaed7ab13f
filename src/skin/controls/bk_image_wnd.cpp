/*
 * Draws a skin's picture in a way chosen by clipType_: 1 and 2 clip it to a path, 3 maps it onto
 * three points, and other values draw image sub_ of the skin. The clip numbers stay text until
 * OnPaint parses them. Group membership runs from AfterAttributes to the destructor.
 */
#include "skin/controls/bk_image_wnd.h"

#include <algorithm>

#include <QPainterPath>

#include "skin/controls/bk_control_util.h"
#include "skin/gfx/dc.h"
#include "skin/skins/bk_skin_base.h"

namespace skin {

std::vector<int> ParseClipParams(const std::string& text) {
    std::vector<int> out;
    size_t start = 0;
    // The limit counts kept numbers, not commas. Since empty items are dropped, "10,,20" gives
    // {10, 20} and later numbers move forward.
    while (start <= text.size() && out.size() < 20) {
        size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!item.empty()) out.push_back(ParseInt(item));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

const BkAttrBinder<CBkImageWnd>& CBkImageWnd::Attributes() {
    static const BkAttrBinder<CBkImageWnd> table = [] {
        BkAttrBinder<CBkImageWnd> t;
        t.Narrow("skin", &CBkImageWnd::skin_)
            .Int("sub", &CBkImageWnd::sub_)
            .Int("cliptype", &CBkImageWnd::clipType_)
            .Narrow("clipparam", &CBkImageWnd::clipParam_)
            .Int("alpha", &CBkImageWnd::alpha_)
            .Narrow("group", &CBkImageWnd::group_);
        return t;
    }();
    return table;
}

CBkImageWnd::~CBkImageWnd() {
    // Leaves under the name it joined with, because group_ can be set again after joining.
    if (inGroup_) BkGroupRegistry::Instance().Leave(joined_, this);
}

AttrResult CBkImageWnd::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    return ChainAttribute<CBkWindow>(*this, Attributes(), n, v, loading);
}

void CBkImageWnd::AfterAttributes() {
    if (group_.empty() || inGroup_) return;
    joined_ = group_;
    inGroup_ = true;
    BkGroupRegistry::Instance().Join(joined_, this);
}

void CBkImageWnd::OnNcCalcSize(bool areaOffered, Size& size) {
    MeasureWithOwnSize(areaOffered, size, SkinSize(skin_));
}

void CBkImageWnd::OnPaint(Dc& dc) {
    CBkSkinBase* skin = FindSkin(skin_);
    if (!skin) return;
    const Rect& r = GetRect();
    const Rect whole{0, 0, r.Width(), r.Height()};
    if (clipType_ == 1 || clipType_ == 2) {
        std::vector<int> p = ParseClipParams(clipParam_);
        // With too few numbers nothing is drawn, not even the unclipped picture.
        if (p.size() < (clipType_ == 1 ? 6u : 4u)) return;
        // Offsets count from the element's top-left corner, followed by width and height; a pie
        // adds start and sweep angles.
        QRectF box(r.left + p[0], r.top + p[1], p[2], p[3]);
        QPainterPath path;
        if (clipType_ == 1) {
            // GDI+ angles run clockwise, Qt's counter-clockwise.
            path.moveTo(box.center());
            // Start 0 and sweep 90 become 0 and -90, which gives the lower right quarter.
            path.arcTo(box, -p[4], -p[5]);
            path.closeSubpath();
        } else {
            path.addRect(box);
        }
        dc.SaveDC();
        dc.SetSmoothing(true);
        dc.SetClipPath(path);
        // Alpha is a percentage here: 50 becomes 127 and anything above 100 counts as 100. A
        // negative value, the default, draws without attributes.
        if (alpha_ >= 0)
            skin->DrawPartWithAttributes(dc, r, whole, BkImageAttributes{std::min(alpha_, 100) * 255 / 100, false});
        else
            skin->DrawPartOnGraphics(dc, r, whole);
        // Undoes the latest SaveDC, so the clip path does not reach later drawing.
        dc.RestoreDC(-1);
        return;
    }
    if (clipType_ == 3) {
        std::vector<int> p = ParseClipParams(clipParam_);
        if (p.size() < 6) return;
        // Three x,y pairs, again relative to the element's corner; sub_ and alpha_ play no part in
        // this mode.
        const QPointF points[3] = {{double(r.left + p[0]), double(r.top + p[1])},
                                   {double(r.left + p[2]), double(r.top + p[3])},
                                   {double(r.left + p[4]), double(r.top + p[5])}};
        skin->DrawPointsMapped(dc, points, whole);
        return;
    }
    skin->Draw(dc, r, sub_);
}

}  // namespace skin
