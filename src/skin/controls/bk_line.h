#pragma once
// "hr": a line from the rect's top-left to its bottom-right in the background color.
#include "skin/element/bk_window.h"

namespace skin {

class CBkLine : public CBkWindow {
public:
    const char* ElementName() const override { return "hr"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;

protected:
    void OnPaint(Dc& dc) override;

private:
    static const BkAttrBinder<CBkLine>& Attributes();
    int size_ = 1;
    uint32_t penStyle_ = PS_SOLID;
};

}  // namespace skin
