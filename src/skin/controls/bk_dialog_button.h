#pragma once
// "dlgbtn": a container the host treats as one clickable element; its children only draw
// (and follow the container's state through its painting context).
#include "skin/element/bk_panel.h"

namespace skin {

class CBkDialogButton : public CBkDialog {
public:
    const char* ElementName() const override { return "dlgbtn"; }
    bool LoadFromXml(pugi::xml_node xml) override {
        bool loaded = CBkDialog::LoadFromXml(xml);
        if (loaded) SetOnlyDrawChild(true);
        return loaded;
    }
};

}  // namespace skin
