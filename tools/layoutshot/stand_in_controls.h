#pragma once
// Stand-ins for the element kinds that the element factory does not create yet, so that a
// layout can be looked at with its skins in place. They draw a kind's skin with the standard
// state index and its text; real windows show as outlined boxes. Kinds the factory knows are
// never asked for here, so each stand-in drops out as soon as the real kind exists.
#include <memory>
#include <string_view>

#include "skin/element/bk_control_creator.h"

namespace layoutshot {

class StandInCreator : public skin::IBkControlCreator {
public:
    std::unique_ptr<skin::CBkWindow> Create(std::string_view elementName) override;
};

}  // namespace layoutshot
