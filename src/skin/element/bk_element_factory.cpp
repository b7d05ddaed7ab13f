/*
 * Turns an XML tag into a new element by looking it up in a fixed table of names and maker
 * functions. The table pairs each name with an instance of one template, so supporting another
 * built-in kind takes its header and a row. The caller owns the result, which is only constructed
 * here: attributes, parent and host are still to be given.
 */
#include "skin/element/bk_element_factory.h"

#include <utility>

#include "skin/controls/bk_button.h"
#include "skin/controls/bk_check_box.h"
#include "skin/controls/bk_dialog_button.h"
#include "skin/controls/bk_icon_wnd.h"
#include "skin/controls/bk_image_bg.h"
#include "skin/controls/bk_image_btn_wnd.h"
#include "skin/controls/bk_image_ex.h"
#include "skin/controls/bk_image_scroll.h"
#include "skin/controls/bk_image_wnd.h"
#include "skin/controls/bk_imgbtnsized.h"
#include "skin/controls/bk_line.h"
#include "skin/controls/bk_link.h"
#include "skin/controls/bk_picture_kinds.h"
#include "skin/controls/bk_progress.h"
#include "skin/controls/bk_radio_box.h"
#include "skin/controls/bk_real_wnd.h"
#include "skin/controls/bk_skin_btn_wnd.h"
#include "skin/controls/bk_slider.h"
#include "skin/controls/bk_static.h"
#include "skin/controls/bk_tab_ctrl.h"
#include "skin/element/bk_panel.h"
#include "skin/richtext/bk_rich_text.h"

namespace skin {

namespace {

// Gives every kind the same function signature, so plain function pointers fit in a constexpr
// table. T must derive from CBkWindow and be constructible without arguments.
template <typename T>
std::unique_ptr<CBkWindow> Make() {
    return std::make_unique<T>();
}

using Maker = std::unique_ptr<CBkWindow> (*)();

// In the order the names are tested.
constexpr std::pair<std::string_view, Maker> kKinds[] = {
    {"dlg", &Make<CBkDialog>},
    {"text", &Make<CBkStatic>},
    {"button", &Make<CBkButton>},
    {"img", &Make<CBkImageWnd>},
    {"imgbg", &Make<CBkImageBg>},
    {"scrollimg", &Make<CBkImageScroll>},
    {"progress", &Make<CBkProgress>},
    {"progressex", &Make<CBkProgressEx>},
    {"imgbtn", &Make<CBkImageBtnWnd>},
    {"skinbtn", &Make<CBkSkinBtnWnd>},
    {"realwnd", &Make<CBkRealWnd>},
    {"realwnd2", &Make<CBkRealWnd2>},
    {"hr", &Make<CBkLine>},
    {"check", &Make<CBkCheckBox>},
    {"icon", &Make<CBkIconWnd>},
    {"tabctrl", &Make<CBkTabCtrl>},
    {"radio", &Make<CBkRadioBox>},
    {"customradio", &Make<CBkSelfDefineRadioBox>},
    {"richtext", &Make<CBkRichText>},
    {"link", &Make<CBkLink>},
    {"memimage", &Make<CBkMemoryImage>},
    {"storageimage", &Make<CBkStorageImage>},
    {"imgbtnsized", &Make<CBkImgbtnsized>},
    {"imggray", &Make<CBkImgGray>},
    {"imgex", &Make<CBkImageEx>},
    {"imgrotale", &Make<CBkImageRotale>},
    {"slider", &Make<BkSlider>},
    {"dlgbtn", &Make<CBkDialogButton>},
    {"hicon", &Make<CBkHIcon>},
};

}  // namespace

std::unique_ptr<CBkWindow> CreateBuiltinElement(std::string_view tag) {
    // The whole tag is compared, so "imgbtnsized" does not stop at "imgbtn", and "Slider" matches
    // nothing. Were a name listed twice, the earlier row would win.
    for (const auto& [name, make] : kKinds)
        if (tag == name) return make();
    return nullptr;
}

}  // namespace skin
