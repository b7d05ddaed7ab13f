/*
 * Joins a group once its attributes are read, checks itself through that group on a mouse release,
 * and leaves it on destruction.
 */
#include "skin/controls/bk_radio_box.h"

#include "skin/controls/bk_control_util.h"

namespace skin {

CBkRadioBox::~CBkRadioBox() {
    if (inGroup_) BkGroupRegistry::Instance().Leave(joined_, this);
}

AttrResult CBkRadioBox::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    static const BkAttrBinder<CBkRadioBox> own = [] {
        BkAttrBinder<CBkRadioBox> t;
        t.Narrow("group", &CBkRadioBox::group_);
        return t;
    }();
    return ChainAttribute<CBkBoxButton>(*this, own, n, v, loading);
}

void CBkRadioBox::AfterAttributes() {
    if (inGroup_) return;
    // Fixes the name used for checking and leaving; a later "group" value changes only group_.
    joined_ = group_;
    inGroup_ = true;
    BkGroupRegistry::Instance().Join(joined_, this);
}

void CBkRadioBox::OnLButtonUp(WPARAM keys, Point pt) {
    CBkBoxButton::OnLButtonUp(keys, pt);
    // Runs after the base class, so the group's check is applied last.
    CheckInGroup(*this, joined_);
    RequestRepaint();
}

}  // namespace skin
