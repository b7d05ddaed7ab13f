/*
 * Looks an element's kind name up in one of four fixed lists, picked by the host's
 * viewerClickables switch and by whether the click is a double-click.
 */
#include "skin/host/bk_host_options.h"

#include <algorithm>
#include <array>

namespace skin {

namespace {

// The array length must match the names: too many do not compile, and too few leave empty entries
// that an empty name would match.
constexpr std::array<std::string_view, 10> kDialogPress = {
    "button", "imgbtn", "dlgbtn", "tabctrl", "link", "skinbtn", "imgbtnsized", "check", "slider", "richtext"};
constexpr std::array<std::string_view, 9> kDialogDblClick = {
    "button", "imgbtn", "dlgbtn", "tabctrl", "link", "skinbtn", "imgbtnsized", "slider", "check"};
constexpr std::array<std::string_view, 12> kViewerPress = {
    "button", "imgbtn", "dlgbtn", "dlgbtnEx2", "tabctrl", "link", "skinbtn", "imgbtnsized", "check", "radio",
    "slider", "listwnd"};
constexpr std::array<std::string_view, 10> kViewerDblClick = {
    "button", "imgbtn", "dlgbtn", "tabctrl", "link", "skinbtn", "imgbtnsized", "slider", "check", "listwnd"};

template <size_t N>
bool In(const std::array<std::string_view, N>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

// The lists differ in more than length: with viewerClickables, "radio" gives true for a press but
// false for a double-click.
bool IsHeaderControlKind(std::string_view name, const BkHostOptions& options, bool dblClick) {
    if (options.viewerClickables) return dblClick ? In(kViewerDblClick, name) : In(kViewerPress, name);
    return dblClick ? In(kDialogDblClick, name) : In(kDialogPress, name);
}

}  // namespace skin
