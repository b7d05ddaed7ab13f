#pragma once
// "scrollimg": a window of the element's size onto a larger picture, scrolled
// horizontally from the left ("hpos") or vertically up from the bottom ("vpos").
#include "skin/element/bk_window.h"

namespace skin {

class CBkImageScroll : public CBkWindow {
public:
    const char* ElementName() const override { return "scrollimg"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;

protected:
    void OnPaint(Dc& dc) override;
    void OnNcCalcSize(bool areaOffered, Size& size) override;

private:
    static const BkAttrBinder<CBkImageScroll>& Attributes();
    std::string skin_;
    int hscroll_ = 0;
    int vscroll_ = 0;
    int cx_ = 0;
    int cy_ = 0;
    int hpos_ = 0;
    int vpos_ = 0;
};

}  // namespace skin
