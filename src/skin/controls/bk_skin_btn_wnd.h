#pragma once
// "skinbtn": a text button over a skin (its own "skin" or its style's) in the standard
// state index.
#include "skin/element/bk_window.h"

namespace skin {

class CBkSkinBtnWnd : public CBkWindow {
public:
    const char* ElementName() const override { return "skinbtn"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;
    bool RepaintsOnStateChange() const override { return true; }

protected:
    void OnPaint(Dc& dc) override;
    void OnNcCalcSize(bool areaOffered, Size& size) override;

private:
    static const BkAttrBinder<CBkSkinBtnWnd>& Attributes();
    const std::string& SkinName() const;
    std::string skin_;
};

}  // namespace skin
