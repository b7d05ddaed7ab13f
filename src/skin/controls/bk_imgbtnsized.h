#pragma once
// "imgbtnsized": a button of two skins in the state index (no disabled image): "skin"
// over the element and "skinmid" inside it, "left" pixels in from both sides.
#include "skin/element/bk_window.h"

namespace skin {

class CBkImgbtnsized : public CBkWindow {
public:
    const char* ElementName() const override { return "imgbtnsized"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;
    bool RepaintsOnStateChange() const override { return true; }

protected:
    void OnPaint(Dc& dc) override;
    void OnNcCalcSize(bool areaOffered, Size& size) override;

private:
    static const BkAttrBinder<CBkImgbtnsized>& Attributes();
    std::string skin_;
    std::string skinMid_;
    int left_ = 0;
};

}  // namespace skin
