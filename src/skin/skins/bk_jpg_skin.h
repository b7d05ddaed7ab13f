#pragma once
// "jpg" (CBkJpgSkin): a JPEG resource; a state strip (index not reduced) or left strip,
// stretched middle and right strip, all as tall as the rect.
#include "skin/skins/bk_picture_skin.h"

namespace skin {

class CBkJpgSkin : public CBkPictureSkin {
public:
    const char* ElementName() const override { return "jpg"; }
    void Draw(Dc& dc, const Rect& rect, int state) override;
    bool Prepare() override;
};

}  // namespace skin
