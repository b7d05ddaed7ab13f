/*
 * Supplies simple replacements for the controls a layout names, so that it can be sized and
 * painted without the real ones. The creator maps a tag to a drawn element or to a panel that
 * passes the same creator on to its own children. A drawn element keeps its tag and uses it to
 * choose its skin, its size and its painting, so these three must agree. Skins are looked up by
 * name at each use, not held.
 */
#include "stand_in_controls.h"

#include <cstdlib>
#include <string>

#include "skin/element/bk_panel.h"
#include "skin/gfx/dc.h"
#include "skin/skins/bk_skin_registry.h"
#include "skin/style/bk_style.h"
#include "skin/style/element_paint.h"

namespace layoutshot {

namespace {

using namespace skin;

// The standard state index: disabled, pressed, hover, normal.
int StateIndex(uint32_t state) {
    // The order of the tests sets the priority: a disabled element that is also hovered gives 3,
    // not 1. The numbers match the image order of the four-state strips.
    if (state & BkStateDisabled) return 3;
    if (state & BkStatePushDown) return 2;
    if (state & BkStateHover) return 1;
    return 0;
}

// One stand-in class for every drawn kind; the tag decides what it draws.
class StandIn : public CBkWindow {
public:
    explicit StandIn(std::string_view tag) : tag_(tag) {}
    const char* ElementName() const override { return tag_.c_str(); }

    // The base class gets the attribute first; "skin" and "sub" are handled here only if it
    // answers Unknown. Other names stay Unknown for the caller.
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override {
        AttrResult r = CBkWindow::SetAttribute(name, value, loading);
        if (r != AttrResult::Unknown) return r;
        if (name == "skin") skin_ = value;
        else if (name == "sub") sub_ = std::atoi(value.c_str());
        else return AttrResult::Unknown;
        return AttrResult::Changed;
    }

protected:
    bool IsBox() const { return tag_ == "check" || tag_ == "radio" || tag_ == "customradio"; }

    // Boxes ignore the "skin" attribute and switch between two fixed names by the checked state,
    // so the answer can change at run time. A "skinbtn" without its own skin falls back to the one
    // in its style; other tags may yield an empty name.
    std::string SkinName() const {
        if (IsBox()) {
            const bool on = State() & BkStateChecked;
            return tag_ == "check" ? (on ? "cmn_checkbox_check" : "cmn_checkbox") : (on ? "cmn_radio_check" : "cmn_radio");
        }
        return skin_.empty() && tag_ == "skinbtn" ? Style().skin : skin_;
    }

    void OnNcCalcSize(bool areaOffered, Size& size) override {
        CBkWindow::OnNcCalcSize(areaOffered, size);
        // With four coordinates given, the base class's result stands and the skin's size has no
        // say.
        if (Pos().count == 4) return;
        CBkSkinBase* s = SkinName().empty() ? nullptr : BkSkinRegistry::Instance().Get(SkinName());
        const Size skinSize = s ? s->GetSize() : Size{};
        if (IsBox()) {
            // Adds the picture and a 4-pixel gap to the width from the base class: a 13-pixel box
            // adds 17. `OnPaint` shifts the text by the same amount, so the two gaps must change
            // together.
            size.cx += skinSize.cx + 4;
            size.cy = std::max(size.cy, skinSize.cy);
        } else {
            // Each dimension is replaced only when the skin has one, so a missing skin or a zero
            // size keeps the base value.
            if (skinSize.cx) size.cx = skinSize.cx;
            if (skinSize.cy) size.cy = skinSize.cy;
        }
    }

    void OnPaint(Dc& dc) override {
        const Rect r = GetRect();
        if (tag_ == "realwnd" || tag_ == "realwnd2") {
            dc.Painter().setPen(QColor(0xc8, 0xcd, 0xd3));
            dc.Painter().setBrush(Qt::white);
            // Qt's outline reaches one pixel beyond the given width and height, hence the minus 1
            // to stay inside the rectangle.
            dc.Painter().drawRect(r.left, r.top, r.Width() - 1, r.Height() - 1);
            return;
        }
        if (tag_ == "hr") {
            // The element's own background color is used for the line if it has one, otherwise the
            // style's.
            COLORREF c = BgColor() != CLR_INVALID ? BgColor() : Style().crBg;
            dc.Painter().setPen(ToQColor(c));
            dc.Painter().drawLine(r.left, r.top, r.right, r.bottom);
            return;
        }
        CBkSkinBase* s = SkinName().empty() ? nullptr : BkSkinRegistry::Instance().Get(SkinName());
        if (IsBox()) {
            // Without a skin nothing is drawn for the box, but 13 × 13 is still reserved so the
            // text keeps its indent.
            const Size box = s ? s->GetSize() : Size{13, 13};
            // Centres the box with whole-number division: a row of 20 and a box of 13 leave 3
            // pixels above and 4 below.
            const int top = r.top + (r.Height() - box.cy) / 2;
            if (s) s->Draw(dc, Rect{r.left, top, r.left + box.cx, top + box.cy}, StateIndex(State()));
            // The text to the right of the box, centred vertically.
            uint32_t& format = CachedTextFormat();
            // `format` is a reference, so this changes the element's cached text format itself.
            // The bottom flag is cleared because it would conflict with vertical centring.
            format = (Style().textFormat & ~DT_BOTTOM) | DT_VCENTER;
            Rect& mutableRect = MutableRect();
            // The text is drawn in the element's own rectangle, so that is narrowed for the call
            // and then put back. Without the restore, each repaint would push the box and text
            // further right.
            const Rect saved = mutableRect;
            mutableRect.left += box.cx + 4;
            DrawElementText(dc, *this, InnerText());
            mutableRect = saved;
            return;
        }
        // An "img" shows the fixed image chosen by "sub"; the other kinds follow their current
        // state.
        if (s) s->Draw(dc, r, tag_ == "img" ? sub_ : StateIndex(State()));
        // Rich text flows from the top-left corner; its markup is not laid out here.
        if (tag_ == "richtext") CachedTextFormat() = DT_SINGLELINE;
        DrawElementText(dc, *this, InnerText());
    }

private:
    std::string tag_;
    std::string skin_;
    // Stays -1 until a "sub" attribute arrives.
    int sub_ = -1;
};

// "dlgbtn" and any other container kind: a "dlg" that keeps handing out stand-ins.
class StandInPanel : public CBkDialog {
public:
    explicit StandInPanel(std::string_view tag) : tag_(tag) {}
    const char* ElementName() const override { return tag_.c_str(); }

private:
    std::string tag_;
};

}  // namespace

// Returns a new element owned by the caller, or null for a tag outside the kinds below. The tag is
// copied into the element, so the view need only last for the call.
std::unique_ptr<CBkWindow> StandInCreator::Create(std::string_view elementName) {
    if (elementName == "dlgbtn") {
        auto panel = std::make_unique<StandInPanel>(elementName);
        // The panel receives a plain pointer to this creator, so elements nested in it are made
        // here too.
        panel->SetControlCreator(this);
        return panel;
    }
    static const std::string_view kDrawn[] = {"img", "imgbtn", "skinbtn", "button", "link", "check", "radio",
                                              "customradio", "richtext", "realwnd", "realwnd2", "hr"};
    for (std::string_view kind : kDrawn)
        if (elementName == kind) return std::make_unique<StandIn>(elementName);
    return nullptr;
}

}  // namespace layoutshot
