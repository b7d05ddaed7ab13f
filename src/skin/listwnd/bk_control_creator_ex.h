#pragma once
// CBkControlCreator: the viewer's further element kinds for XML documents, asked by the
// element factory for names it does not know. A further creator may be chained behind it.
#include "skin/element/bk_control_creator.h"

namespace skin {

class CBkControlCreator : public IBkControlCreator {
public:
    explicit CBkControlCreator(IBkControlCreator* next = nullptr) : next_(next) {}
    std::unique_ptr<CBkWindow> Create(std::string_view elementName) override;

private:
    IBkControlCreator* next_;
};

}  // namespace skin
