#pragma once
// "tab": one page of a tab control — a "dlg" container with its title and whether its tab
// is left out of the strip.
#include <string>

#include "skin/element/bk_panel.h"

namespace skin {

class CBkTab : public CBkDialog {
public:
    const char* ElementName() const override { return "tab"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override {
        static const BkAttrBinder<CBkTab> own = [] {
            BkAttrBinder<CBkTab> t;
            t.Text("title", &CBkTab::title_).Int("hide", &CBkTab::hide_);
            return t;
        }();
        return ChainAttribute<CBkDialog>(*this, own, name, value, loading);
    }
    const std::wstring& Title() const { return title_; }
    // hide="1": the page has no tab in the strip.
    bool IsTabHidden() const { return hide_ == 1; }

private:
    std::wstring title_;
    int hide_ = 0;
};

}  // namespace skin
