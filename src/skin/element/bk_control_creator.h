#pragma once
// IBkControlCreator: creates element kinds the built-in factory does not know. A dialog
// carries one and hands it to every "dlg" and "dlgbtn" made inside it.
#include <memory>
#include <string_view>

namespace skin {

class CBkWindow;

class IBkControlCreator {
public:
    virtual ~IBkControlCreator() = default;
    virtual std::unique_ptr<CBkWindow> Create(std::string_view elementName) = 0;
};

}  // namespace skin
