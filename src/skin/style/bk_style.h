#pragma once
// BkStyle: one style class of resource 60001 — the colors, fonts, margins, text format,
// cursor and skin that elements of that class take unless they set their own.
#include <cstdint>
#include <string>

#include "skin/element/bk_object.h"
#include "skin/gfx/bk_font.h"
#include "skin/gfx/gdi_types.h"
#include "skin/style/bk_color.h"

namespace skin {

// Extended text format bits (GDI+ text).
inline constexpr uint32_t BkTextExCenter = 0x01;
inline constexpr uint32_t BkTextExRight = 0x02;
inline constexpr uint32_t BkTextExVCenter = 0x04;
inline constexpr uint32_t BkTextExBottom = 0x08;
inline constexpr uint32_t BkTextExLineLimit = 0x20;

class BkStyle : public CBkObject, public BkColorValues {
public:
    const char* ElementName() const override { return "style"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;
    // Takes the six colors of the color set with the style's name, when there is one.
    void AfterAttributes() override;

    uint32_t textFormat = DT_SINGLELINE | DT_BOTTOM;
    HFont font = nullptr;
    HFont hoverFont = nullptr;
    int xMargin = 0;
    int yMargin = 0;
    int spacing = 0;
    int lineSpacing = 20;
    int cursor = IDC_ARROW;
    std::string skin;
    int shadow = 0;
    int gdiplus = 0;
    int gdiplusCalcText = 0;
    int yhResizeDisable = 0;
    int textRenderingHint = 0;
    int alphaBg = 255;
    int alphaText = 254;
    int bgGdiplus = 0;
    uint32_t textFormatEx = 0;
    std::string name;
};

}  // namespace skin
