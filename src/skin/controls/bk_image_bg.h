#pragma once
// "imgbg": a picture tiled over the element ("fill"), sized by "cx" and "cy".
#include "skin/element/bk_window.h"

namespace skin {

class CBkImageBg : public CBkWindow {
public:
    const char* ElementName() const override { return "imgbg"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;

protected:
    void OnPaint(Dc& dc) override;
    void OnNcCalcSize(bool areaOffered, Size& size) override;

private:
    static const BkAttrBinder<CBkImageBg>& Attributes();
    std::string skin_;
    int fill_ = 0;
    int cx_ = 0;
    int cy_ = 0;
};

}  // namespace skin
