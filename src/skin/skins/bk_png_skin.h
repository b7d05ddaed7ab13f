#pragma once
// "png" (CBkPngSkin): a PNG resource drawn with per-pixel alpha, turned by "flip" or
// "fliptype" once when it is prepared.
#include "skin/skins/bk_picture_skin.h"

namespace skin {

class CBkPngSkin : public CBkPictureSkin {
public:
    const char* ElementName() const override { return "png"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;
    bool Prepare() override;

private:
    int flipType_ = 0;
};

}  // namespace skin
