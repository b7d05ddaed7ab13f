#include "program_profile.h"

namespace restest {

const ProgramProfile& Profile() {
    static const ProgramProfile profile{
        .layouts = {101},
        .skinsByCode = {},
        // Kept for layouts that an OEM folder supplies.
        .classesByCode = {"cmn_skinbtn"},
        .stringsByCode = {10000},
        .otherFiles = {"128.ico"},
        .stateCounts = {},
        .drawnSizes = {},
        .richTextStrings = {},
        // The window's shadow stays transparent unless an OEM folder supplies it.
        .skinsLeftOut = {"img_shadow"},
    };
    return profile;
}

}  // namespace restest
