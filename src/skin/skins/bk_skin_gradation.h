#pragma once
// "gradation" (CBkSkinGradation): a two-color linear gradient over the rect, or over its
// first "size" pixels with the rest in the end color.
#include "skin/skins/bk_skin_base.h"

namespace skin {

class CBkSkinGradation : public CBkSkinBase {
public:
    const char* ElementName() const override { return "gradation"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;
    void Draw(Dc& dc, const Rect& rect, int state) override;
    bool Prepare() override { return true; }

private:
    COLORREF from_ = CLR_INVALID;
    COLORREF to_ = CLR_INVALID;
    int size_ = 0;
    bool vertical_ = false;
};

}  // namespace skin
