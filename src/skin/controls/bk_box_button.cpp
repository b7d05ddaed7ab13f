/*
 * Measures and paints a box with a label beside it, for both the tick and the radio kind, told
 * apart by radio_. Measuring reserves the box, the spacing and the text; painting asks the theme
 * for the box first and falls back to the classic frame control. LabelRect decides where the text
 * goes, and PaintRect widens the painted area to match it.
 */
#include "skin/controls/bk_box_button.h"

#include <algorithm>

#include "skin/controls/bk_control_util.h"
#include "skin/gfx/dc.h"
#include "skin/style/element_paint.h"

namespace skin {

const BkAttrBinder<CBkBoxButton>& CBkBoxButton::Attributes() {
    static const BkAttrBinder<CBkBoxButton> table = [] {
        BkAttrBinder<CBkBoxButton> t;
        // The box size has the kind's name: "checkbox_size" or "radiobox_size".
        t.Bind("checkbox_size", [](CBkBoxButton& b, const std::string& v, bool) {
             // Both kinds share this table, so each size handler reports the other kind's name as
             // Unknown instead of changing the box.
             if (b.radio_) return AttrResult::Unknown;
             b.boxSize_ = ParseInt(v);
             return AttrResult::Changed;
         })
            .Bind("radiobox_size", [](CBkBoxButton& b, const std::string& v, bool) {
                if (!b.radio_) return AttrResult::Unknown;
                b.boxSize_ = ParseInt(v);
                return AttrResult::Changed;
            })
            .Int("text_spacing", &CBkBoxButton::textSpacing_)
            .Int("check", &CBkBoxButton::check_)
            .Narrow("skin", &CBkBoxButton::skin_)
            .Narrow("skin_check", &CBkBoxButton::skinCheck_);
        return t;
    }();
    return table;
}

AttrResult CBkBoxButton::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    return ChainAttribute<CBkWindow>(*this, Attributes(), n, v, loading);
}

void CBkBoxButton::OnNcCalcSize(bool areaOffered, Size& size) {
    CBkWindow::OnNcCalcSize(areaOffered, size);
    // With four position values the layout fixes the size, so nothing is added for the box.
    if (Pos().count == 4) return;
    // A 13-pixel box with a spacing of 4 adds 17 to the text width, and the height is at least 13.
    size.cx += boxSize_ + textSpacing_;
    size.cy = std::max(size.cy, boxSize_);
}

int CBkBoxButton::ThemeState() const {
    // A hovered checked box gives 5 + 1 = 6, a disabled unchecked one 1 + 3 = 4.
    return (IsChecked() ? 5 : 1) + StandardStateIndex(State(), IsDisabledDeep());
}

Rect CBkBoxButton::LabelRect() const {
    const Rect& r = GetRect();
    Rect text{r.left + boxSize_ + textSpacing_, r.top, r.right, r.bottom};
    if (InnerText().empty()) return text;
    // The label runs on past the element's rect, which only bounds the box's hit area: the
    // layouts give "全选" a 30-pixel tick box.
    Rect calc = text;
    // DT_CALCRECT only measures. In a 30-pixel element with box 13 and spacing 4 the label starts
    // at 17; a 24-pixel text then moves its right edge from 30 to 41.
    CalcTextRect(InnerText(), MeasuringFont(*this), calc, DT_SINGLELINE | DT_CALCRECT);
    text.right = std::max(text.right, text.left + calc.Width());
    return text;
}

Rect CBkBoxButton::PaintRect() const {
    Rect area = GetRect();
    // Without this, a label longer than the element would lie partly outside the area reported for
    // painting.
    area.right = std::max(area.right, LabelRect().right);
    return area;
}

void CBkBoxButton::OnPaint(Dc& dc) {
    const Rect& r = GetRect();
    // The box is square, centred vertically in the strip it owns at the left.
    Rect box = Rect::FromXywh(r.left, r.top + (r.Height() - boxSize_) / 2, boxSize_, boxSize_);
    // False means the theme did not draw the box; the same states are then translated into frame
    // control flags.
    if (!dc.DrawThemeButton(radio_ ? BP_RADIOBUTTON : BP_CHECKBOX, ThemeState(), box)) {
        const uint32_t s = State();
        int flags = (radio_ ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK) | DFCS_TRANSPARENT;
        if (IsDisabledDeep()) flags |= DFCS_INACTIVE;
        if (s & BkStateHover) flags |= DFCS_HOT;
        if (s & BkStatePushDown) flags |= DFCS_PUSHED;
        if (IsChecked()) flags |= DFCS_CHECKED;
        dc.DrawFrameControl(box, DFC_BUTTON, flags);
    }
    Rect text = LabelRect();
    ElementTextOptions options;
    options.rect = &text;
    options.bottomToVCenter = true;
    DrawElementText(dc, *this, InnerText(), options);
}

}  // namespace skin
