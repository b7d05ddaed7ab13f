#pragma once
// "radio" and "customradio": a radio box of a group (the group with the empty name when
// none is given); any release it receives checks it and unchecks the others.
#include "skin/controls/bk_box_button.h"

namespace skin {

class CBkRadioBox : public CBkBoxButton {
public:
    CBkRadioBox() : CBkBoxButton(13, 2, true) {}
    ~CBkRadioBox() override;
    const char* ElementName() const override { return "radio"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;
    void AfterAttributes() override;
    const std::string& Group() const { return group_; }

protected:
    void OnLButtonUp(WPARAM keys, Point pt) override;

private:
    std::string group_;
    std::string joined_;
    bool inGroup_ = false;
};

class CBkSelfDefineRadioBox : public CBkRadioBox {
public:
    const char* ElementName() const override { return "customradio"; }
};

}  // namespace skin
