#include "skin/listwnd/bk_control_creator_ex.h"

#include "skin/listwnd/bk_expend_img.h"

namespace skin {

std::unique_ptr<CBkWindow> CBkControlCreator::Create(std::string_view name) {
    if (name == "expendimg") return std::make_unique<CBkExpendImg>();
    return next_ ? next_->Create(name) : nullptr;
}

}  // namespace skin
