#pragma once
// "listitem": one row of a list window. It lays out and paints its children with its own
// top-left corner as origin; the list places it and routes the mouse to it.
#include "skin/element/bk_panel.h"

namespace skin {

class CBkListItem : public CBkDialog {
public:
    const char* ElementName() const override { return "listitem"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;
    int RowHeight() const { return height_; }

private:
    static const BkAttrBinder<CBkListItem>& Attributes();
    int height_ = 0;
    int viewVisible_ = 0;
};

}  // namespace skin
