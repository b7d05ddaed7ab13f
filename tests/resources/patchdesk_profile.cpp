#include "program_profile.h"

namespace restest {

const ProgramProfile& Profile() {
    static const ProgramProfile profile{
        .layouts = {101, 102, 105},
        .skinsByCode =
            {
                // The selected looks of the two tabs, switched by the main window.
                "patch_undownload1_btn", "patch_downloaded1_btn",
                // The patch list's tick and radio boxes and its scroll bar.
                "ombra_checkbox", "ombra_radiokbox", "ombra_scroll_bg", "ombra_scroll_bar", "ombra_scroll_up",
                "ombra_scroll_down",
                // The default boxes of "check" and "radio" elements.
                "cmn_checkbox", "cmn_checkbox_check", "cmn_radio", "cmn_radio_check",
            },
        .classesByCode = {"setting_tab_sel", "setting_tab_text_sel"},
        .stringsByCode = {1000, 9080, 9081, 9082, 9083, 9084, 9085, 9086, 9087, 9088, 9089},
        .otherFiles = {"128.ico"},
        .stateCounts = {{"ombra_checkbox", 2}, {"ombra_radiokbox", 2}},
        .drawnSizes =
            {
                {"ombra_checkbox", {15, 15}},
                {"ombra_radiokbox", {15, 15}},
                {"ombra_scroll_bg", {9, 0}},
                {"ombra_scroll_bar", {9, 0}},
                {"ombra_scroll_up", {9, 13}},
                {"ombra_scroll_down", {9, 13}},
                {"cmn_checkbox", {13, 13}},
                {"cmn_checkbox_check", {13, 13}},
                {"cmn_radio", {13, 13}},
                {"cmn_radio_check", {13, 13}},
            },
        .richTextStrings = {{9080, 1}},
        // The dialogs' shadow stays transparent unless an OEM folder supplies it.
        .skinsLeftOut = {"dlg_shadow"},
    };
    return profile;
}

}  // namespace restest
