#pragma once
// "imgframe" (CBkSkinImgFrame): a frame cut from one bitmap read as a 3 × 3 grid whose
// middle row and column are one pixel wide; corners at natural size, borders stretched,
// the inside optionally filled. "part" picks the borders.
#include "skin/skins/bk_image_skin.h"

namespace skin {

class CBkSkinImgFrame : public CBkImageSkin {
public:
    const char* ElementName() const override { return "imgframe"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;
    void Draw(Dc& dc, const Rect& rect, int state) override;
    Size GetSize() const override { return {}; }
    bool IgnoresState() const override { return true; }

private:
    int left_ = 0;
    int top_ = 0;
    COLORREF crBg_ = CLR_INVALID;
    bool topOn_ = true, bottomOn_ = true, leftOn_ = true, rightOn_ = true;
};

}  // namespace skin
