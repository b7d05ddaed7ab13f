/*
 * Maps element names to new control objects by comparing the name with the kinds known here and
 * passing others to the next creator. Names matched here win over the next creator's, and the
 * caller owns the object returned.
 */
#include "skin/listwnd/bk_control_creator_ex.h"

#include "skin/listwnd/bk_expend_img.h"
#include "skin/listwnd/bk_further_controls.h"
#include "skin/listwnd/bk_list_item.h"
#include "skin/listwnd/bk_list_wnd.h"
#include "skin/listwnd/bk_scroll_bar_wnd.h"

namespace skin {

std::unique_ptr<CBkWindow> CBkControlCreator::Create(std::string_view name) {
    // Lists and rows make their children through this creator too.
    if (name == "listwnd") {
        auto list = std::make_unique<CBkListWnd>();
        // The list gets this creator, not next_, so that its children can be of the kinds made
        // here as well. The creator is handed over as a plain pointer and ownership stays outside
        // the list.
        list->SetControlCreator(this);
        return list;
    }
    if (name == "listitem") {
        auto item = std::make_unique<CBkListItem>();
        item->SetControlCreator(this);
        return item;
    }
    if (name == "expendimg") return std::make_unique<CBkExpendImg>();
    if (name == "rundrect") return std::make_unique<CBkRoundRect>();
    if (name == "rundrectpath") return std::make_unique<CBkRoundRectPath>();
    if (name == "realwndex") return std::make_unique<CBkRealWndEx>();
    if (name == "shadowtext") return std::make_unique<CBKShadowText>();
    if (name == "richtextex") return std::make_unique<CBkRichTextEx>();
    if (name == "imgex2") return std::make_unique<CBkImageEx2>();
    if (name == "hrex") return std::make_unique<CBkLineEx>();
    if (name == "listscrollbar") return std::make_unique<CBkWindowScollBar>();
    if (name == "dlgbtnEx2") {
        auto button = std::make_unique<CBkDlgBtnEx2>();
        button->SetControlCreator(this);
        return button;
    }
    if (name == "richtext2") return std::make_unique<CBkRichText2Wnd>();
    // The next creator is not owned and must outlive this one. Null means that no creator in the
    // chain knows the name.
    return next_ ? next_->Create(name) : nullptr;
}

}  // namespace skin
