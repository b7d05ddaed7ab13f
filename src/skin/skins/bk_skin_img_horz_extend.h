#pragma once
// "imghorzex" (CBkSkinImgHorzExtend): a horizontally extensible state image — left part,
// a one-pixel column stretched over the middle, right part.
#include "skin/skins/bk_image_skin.h"

namespace skin {

class CBkSkinImgHorzExtend : public CBkImageSkin {
public:
    const char* ElementName() const override { return "imghorzex"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;
    void Draw(Dc& dc, const Rect& rect, int state) override;
    Size GetSize() const override { return {0, bitmap_.height()}; }

private:
    int left_ = 0;
};

// disabled → 3, pressed → 2, hover → 1, else 0; -1 stays -1.
int StandardStateIndex(int state);

}  // namespace skin
