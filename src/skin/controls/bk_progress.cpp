/*
 * Turns value, min and max into a filled share, that share into a bar rect, and paints background,
 * text and bar in that order, then the text again over the bar. The derived class changes only the
 * text and the insets, through virtual methods. In marquee mode the bar rect is not used; the
 * block moves one step per paint, so its speed depends on how often the element is repainted.
 */
#include "skin/controls/bk_progress.h"

#include <algorithm>
#include <utility>

#include "skin/controls/bk_control_util.h"
#include "skin/gfx/dc.h"
#include "skin/skins/bk_skin_base.h"
#include "skin/style/bk_style.h"
#include "skin/style/element_paint.h"

namespace skin {

namespace {
constexpr COLORREF kOutline = 0x707070;
constexpr COLORREF kBarFill = 0x906142;
constexpr uint32_t kPercentFormat = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
}  // namespace

const BkAttrBinder<CBkProgress>& CBkProgress::Attributes() {
    static const BkAttrBinder<CBkProgress> table = [] {
        BkAttrBinder<CBkProgress> t;
        t.Narrow("bgskin", &CBkProgress::bgSkin_)
            .Narrow("posskin", &CBkProgress::posSkin_)
            .Int("skinposx", &CBkProgress::skinPosX_)
            .Int("min", &CBkProgress::min_)
            .Int("max", &CBkProgress::max_)
            .Int("value", &CBkProgress::value_)
            .Int("showpercent", &CBkProgress::showPercent_)
            .Int("progressbar", &CBkProgress::progressBar_);
        return t;
    }();
    return table;
}

AttrResult CBkProgress::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    return ChainAttribute<CBkWindow>(*this, Attributes(), n, v, loading);
}

void CBkProgress::OnNcCalcSize(bool areaOffered, Size& size) {
    // Only the height comes from the bar's skin; the own width is given as 0.
    MeasureWithOwnSize(areaOffered, size, {0, SkinSize(posSkin_).cy});
}

// Not a plain query, as it writes the clamped value back: 150 in a range of 0 to 100 is stored as
// 100 and gives 1. Negative numbers turn into very large unsigned ones, so -5 in that range also
// ends at 100. The swap touches only the local copies, and an empty range returns before value_ is
// changed.
double CBkProgress::Ratio() {
    uint32_t lo = static_cast<uint32_t>(min_), hi = static_cast<uint32_t>(max_);
    if (lo == hi) return 0;
    if (hi < lo) std::swap(lo, hi);
    uint32_t v = std::clamp(static_cast<uint32_t>(value_), lo, hi);
    value_ = static_cast<int>(v);
    return static_cast<double>(v - lo) / static_cast<double>(hi - lo);
}

std::wstring CBkProgress::PercentText(int percent) const { return std::to_wstring(percent) + L"%"; }

// Capped at half the width so the two sides cannot cross: width 10 with an inset of 8 gives 5, an
// empty bar.
int CBkProgress::BarInset(int width) const { return std::min(skinPosX_, width / 2); }

Rect CBkProgress::BarRect(double ratio) const {
    const Rect& r = GetRect();
    if (const CBkSkinBase* pos = FindSkin(posSkin_)) {
        const int inset = BarInset(r.Width());
        const int h = pos->GetSize().cy;
        // Centers the bar at its skin's own height: a skin 12 high in an element 20 high starts 4
        // below the top. The bottom is filled in afterwards, once the top is known.
        Rect bar{r.left + inset, r.top + (r.Height() - h) / 2, r.right - inset, 0};
        bar.bottom = bar.top + h;
        // Scales the full width and drops the fraction: 96 pixels at 0.333 give 31.
        bar.right = bar.left + static_cast<int>(bar.Width() * ratio);
        return bar;
    }
    const int inset = PlainBarInset();
    Rect bar{r.left + inset, r.top + 2, r.right - inset, r.bottom - 2};
    bar.right = bar.left + static_cast<int>(bar.Width() * ratio);
    return bar;
}

void CBkProgress::DrawMarquee(Dc& dc) {
    const Rect& r = GetRect();
    // The block grows to 30 in steps of 10 at the left edge and only then slides, 10 pixels per
    // paint. Once its left side reaches the element's right edge it starts over at width 10.
    if (marqueeWidth_ < 30)
        marqueeWidth_ += 10;
    else
        marqueeLeft_ += 10;
    if (r.left + marqueeLeft_ >= r.right) {
        marqueeLeft_ = 2;
        marqueeWidth_ = 10;
    }
    Rect block{r.left + marqueeLeft_, r.top + 2, std::min(r.left + marqueeLeft_ + marqueeWidth_, r.right - 2),
               r.bottom - 2};
    dc.DrawRoundRect(block, 2, 2, Pen{PS_SOLID, 1, kOutline}, kBarFill);
}

void CBkProgress::OnPaint(Dc& dc) {
    BkPaintContext ctx;
    BeginTextPaint(dc, *this, ctx);
    const Rect& r = GetRect();
    const Pen pen{PS_SOLID, 1, kOutline};
    if (CBkSkinBase* bg = FindSkin(bgSkin_))
        bg->Draw(dc, r, 0);
    else
        dc.DrawRoundRect(r, 2, 2, pen, CLR_INVALID);

    const double ratio = Ratio();
    // Rounds down, so 2 of 3 shows 66% and 100% appears only when the range is full.
    const std::wstring percent = PercentText(static_cast<int>(ratio * 100));
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    Rect textRect = r;
    if (showPercent_) dc.DrawText(percent, textRect, kPercentFormat);

    Rect bar;
    if (progressBar_) {
        DrawMarquee(dc);
    } else {
        bar = BarRect(ratio);
        CBkSkinBase* pos = FindSkin(posSkin_);
        if (bar.IsEmpty())
            ;  // nothing filled yet
        else if (pos)
            pos->Draw(dc, bar, 0);
        else
            dc.DrawRoundRect(bar, 2, 2, pen, kBarFill);
    }

    if (showPercent_ && !progressBar_ && !bar.IsEmpty()) {
        // The text once more over the filled part, in the background color: it inverts there.
        COLORREF bgColor = BgColor() != CLR_INVALID ? BgColor() : Style().crBg;
        if (bgColor == CLR_INVALID) bgColor = Rgb(255, 255, 255);
        dc.SaveDC();
        // Limits the second text to the filled part, leaving the first one visible beside it.
        dc.IntersectClipRect(bar);
        dc.SetTextColor(bgColor);
        // Starts again from the full element rect, so both texts are laid out alike and their
        // glyphs coincide.
        textRect = r;
        dc.DrawText(percent, textRect, kPercentFormat);
        dc.RestoreDC(-1);
    }
    dc.SetBkMode(oldMode);
    EndTextPaint(dc, ctx);
}

const BkAttrBinder<CBkProgressEx>& CBkProgressEx::Attributes() {
    static const BkAttrBinder<CBkProgressEx> table = [] {
        BkAttrBinder<CBkProgressEx> t;
        t.Text("extendtext", &CBkProgressEx::extendText_).Int("posimg_left", &CBkProgressEx::posImgLeft_);
        return t;
    }();
    return table;
}

AttrResult CBkProgressEx::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    // Chains to the progress class, not straight to the window, so the bar's own attributes keep
    // working here.
    return ChainAttribute<CBkProgress>(*this, Attributes(), n, v, loading);
}

// Appended without a separator: 50 with " done" reads "50% done".
std::wstring CBkProgressEx::PercentText(int percent) const { return CBkProgress::PercentText(percent) + extendText_; }

}  // namespace skin
