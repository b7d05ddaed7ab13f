#pragma once
// BkFontPool: the fonts of the skin by font code. Code bits: 0 italic, 1 underline,
// 2 bold; bits 8-15 as a signed byte are size steps added to the base character height.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "skin/gfx/bk_font.h"

namespace skin {

class BkFontPool {
public:
    // First use picks the default face: the first installed of "Microsoft YaHei",
    // "微软雅黑", "Noto Sans CJK SC", "WenQuanYi Micro Hei", "SimSun"; else "宋体".
    static BkFontPool& Instance();

    // The font of a code, created on first request. Handles stay valid for the process.
    HFont Get(uint32_t code);
    // Sets the face and base height (LOGFONT height) and makes the code-0 font anew.
    void SetDefaultFont(const std::wstring& face, int baseHeight);
    const std::wstring& FaceName() const { return face_; }
    int BaseHeight() const { return baseHeight_; }
    // The YaHei text adjustments apply only to a real YaHei face.
    bool IsYaHeiFace() const;

private:
    BkFontPool();
    std::unique_ptr<BkFont> Create(uint32_t code) const;

    std::wstring face_ = L"宋体";
    int baseHeight_ = -12;
    std::unordered_map<uint32_t, std::unique_ptr<BkFont>> fonts_;
    // Replaced code-0 fonts stay alive: elements and styles may still hold their handles.
    std::vector<std::unique_ptr<BkFont>> retired_;
};

}  // namespace skin
