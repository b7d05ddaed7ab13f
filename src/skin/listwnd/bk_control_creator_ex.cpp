#include "skin/listwnd/bk_control_creator_ex.h"

#include "skin/listwnd/bk_expend_img.h"
#include "skin/listwnd/bk_list_item.h"
#include "skin/listwnd/bk_list_wnd.h"
#include "skin/listwnd/bk_scroll_bar_wnd.h"

namespace skin {

std::unique_ptr<CBkWindow> CBkControlCreator::Create(std::string_view name) {
    // Lists and rows make their children through this creator too.
    if (name == "listwnd") {
        auto list = std::make_unique<CBkListWnd>();
        list->SetControlCreator(this);
        return list;
    }
    if (name == "listitem") {
        auto item = std::make_unique<CBkListItem>();
        item->SetControlCreator(this);
        return item;
    }
    if (name == "expendimg") return std::make_unique<CBkExpendImg>();
    if (name == "listscrollbar") return std::make_unique<CBkWindowScollBar>();
    return next_ ? next_->Create(name) : nullptr;
}

}  // namespace skin
