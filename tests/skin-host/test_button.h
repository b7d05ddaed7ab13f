#pragma once
// A plain button kind for host tests, written "testbtn" in the test layers (a tag the
// element factory leaves to the control creator) and named "imgbtn" (so the host treats it
// as a control of its own in the header) that shows its hover, pressed and disabled states in
// distinct solid colors, with its text centred on top. The real control kinds are tested
// with their own code; this one keeps the host's tests free of skin pictures.
#include <memory>
#include <string_view>

#include "skin/element/bk_control_creator.h"
#include "skin/element/bk_window.h"
#include "skin/gfx/dc.h"

namespace hosttest {

inline constexpr skin::COLORREF kButtonNormal = skin::Rgb(0x30, 0x70, 0xC0);
inline constexpr skin::COLORREF kButtonHover = skin::Rgb(0x40, 0x90, 0xE0);
inline constexpr skin::COLORREF kButtonPushed = skin::Rgb(0x18, 0x30, 0x60);
inline constexpr skin::COLORREF kButtonDisabled = skin::Rgb(0xA0, 0xA0, 0xA0);

class TestButton : public skin::CBkWindow {
public:
    const char* ElementName() const override { return "imgbtn"; }
    bool RepaintsOnStateChange() const override { return true; }
    void PaintBackground(skin::Dc& dc) override {
        const uint32_t s = State();
        skin::COLORREF c = kButtonNormal;
        if (IsDisabledDeep()) c = kButtonDisabled;
        else if (s & skin::BkStatePushDown) c = kButtonPushed;
        else if (s & skin::BkStateHover) c = kButtonHover;
        dc.FillSolidRect(GetRect(), c);
    }

protected:
    void OnPaint(skin::Dc& dc) override {
        skin::Rect r = GetRect();
        const skin::COLORREF old = dc.SetTextColor(skin::Rgb(255, 255, 255));
        dc.DrawText(InnerText(), r, skin::DT_CENTER | skin::DT_VCENTER | skin::DT_SINGLELINE);
        dc.SetTextColor(old);
    }
};

class TestKinds : public skin::IBkControlCreator {
public:
    std::unique_ptr<skin::CBkWindow> Create(std::string_view name) override {
        if (name == "testbtn") return std::make_unique<TestButton>();
        return nullptr;
    }
};

}  // namespace hosttest
