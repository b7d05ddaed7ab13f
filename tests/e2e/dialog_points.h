#pragma once
// Points of the filter dialog (layout 102) and the settings dialog (layout 105) where the
// desktop tests click: the centres of the elements, in the dialogs' client coordinates.
namespace e2etest {

struct Pt {
    int x, y;
};

// Filter dialog.
constexpr Pt kScopeAll{90, 23};
constexpr Pt kDateAll{90, 59};
constexpr Pt kDateFrom{230, 59};
constexpr Pt kOsAll{90, 91};
constexpr Pt kOffice{170, 159};
constexpr Pt kSearch{150, 187};
constexpr Pt kFilterOk{365, 186};
constexpr Pt kFilterCancel{441, 186};
// Box 3421 + n of the fifteen systems (bit n of the mask: 4 is Win7, 10 is Win10).
constexpr Pt OsBox(int n) {
    const int slot = n + 1;  // "all" takes the first place of the first row
    const int row = slot / 6, col = slot % 6;
    return {90 + 66 * col, 91 + 21 * row};
}

// Settings dialog.
// The tab: a click that changes nothing (a click on the ticked "custom" radio would
// reload the stored values into the boxes, as the radio's click always does).
constexpr Pt kTab{55, 58};
constexpr Pt kAutomatic{150, 57};
constexpr Pt kCustom{150, 87};
constexpr Pt kCombo{330, 125};
constexpr Pt kComboRow1{300, 171};  // the second row of the open list
constexpr Pt kServer{300, 157};
constexpr Pt kPort{300, 189};
constexpr Pt kUser{300, 221};
constexpr Pt kPassword{300, 253};
constexpr Pt kMaxTransfers{260, 337};
constexpr Pt kMaxRate{260, 369};
constexpr Pt kSettingsOk{268, 414};
constexpr Pt kSettingsCancel{340, 414};
constexpr Pt kApply{412, 414};
constexpr Pt kClose{448, 11};

}  // namespace e2etest
