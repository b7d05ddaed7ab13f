#pragma once
// "button" (CBkSkinButton): a flat button — fill, a vertical gradient chosen by the state,
// an optional one-pixel border.
#include "skin/skins/bk_skin_base.h"

namespace skin {

class CBkSkinButton : public CBkSkinBase {
public:
    const char* ElementName() const override { return "button"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;
    void Draw(Dc& dc, const Rect& rect, int state) override;
    bool IgnoresState() const override { return false; }
    bool Prepare() override { return true; }

private:
    COLORREF bg_ = Rgb(0xEE, 0xEE, 0xEE);
    COLORREF border_ = Rgb(0x70, 0x70, 0x70);
    COLORREF bgUp_ = Rgb(0xEE, 0xEE, 0xEE), bgDown_ = Rgb(0xD6, 0xD6, 0xD6);
    COLORREF bgUpHover_ = Rgb(0xEE, 0xEE, 0xEE), bgDownHover_ = Rgb(0xE0, 0xE0, 0xE0);
    COLORREF bgUpPush_ = Rgb(0xCE, 0xCE, 0xCE), bgDownPush_ = Rgb(0xC0, 0xC0, 0xC0);
    int useBorder_ = 1;
};

}  // namespace skin
