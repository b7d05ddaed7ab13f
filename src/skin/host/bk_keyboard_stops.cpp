/*
 * Builds the list of elements the keyboard can stop at by walking an element tree depth first and
 * testing elements by kind name. IsKeyboardControl and IsRealWindowElement judge a single element,
 * and CollectKeyboardStops applies them on the way down. Stops are appended, so the caller's
 * vector keeps what it already held, and the pointers in it do not own their elements.
 */
#include "skin/host/bk_keyboard_stops.h"

#include <array>
#include <string_view>

#include "skin/controls/bk_image_wnd.h"
#include "skin/controls/bk_tab_ctrl.h"

namespace skin {

namespace {

// Kinds a click works on whatever their id: they change their own state.
constexpr std::array<std::string_view, 4> kSelfStateKinds = {"check", "radio", "customradio", "tabctrl"};
// Kinds that answer a click with a notification (with an id) or by opening their link.
constexpr std::array<std::string_view, 7> kClickKinds = {"button", "imgbtn",     "dlgbtn", "dlgbtnEx2",
                                                         "link",   "skinbtn",    "imgbtnsized"};

template <size_t N>
bool In(const std::array<std::string_view, N>& kinds, std::string_view name) {
    for (std::string_view k : kinds)
        if (k == name) return true;
    return false;
}

}  // namespace

bool IsKeyboardControl(const CBkWindow& element) {
    const std::string_view name = element.ElementName();
    if (In(kSelfStateKinds, name)) return true;
    if (!In(kClickKinds, name)) return false;
    // These kinds keep no state of their own, so without an id or a link they count only as an
    // image with a group name, tested below.
    if (element.Id() != 0 || !element.Href().empty()) return true;
    const auto* image = dynamic_cast<const CBkImageWnd*>(&element);
    return image && !image->Group().empty();
}

bool IsRealWindowElement(const CBkWindow& element) {
    return element.IsElementName("realwnd") || element.IsElementName("realwnd2");
}

void CollectKeyboardStops(CBkWindow& root, std::vector<CBkWindow*>& stops) {
    // A hidden or disabled element ends the walk here, so nothing below it is collected either.
    if (!root.IsShownDeep() || root.IsDisabledDeep()) return;
    if (IsKeyboardControl(root) || IsRealWindowElement(root)) stops.push_back(&root);
    if (auto* tabs = dynamic_cast<CBkTabCtrl*>(&root)) {
        const int current = tabs->CurrentPage();
        // The index is checked before use because it may be negative or past the last page; then
        // only the tab control itself is a stop.
        if (current >= 0 && static_cast<size_t>(current) < tabs->PageCount())
            CollectKeyboardStops(*tabs->Page(static_cast<size_t>(current)), stops);
        // Returning here keeps the pages that are not current out of the list.
        return;
    }
    auto* panel = dynamic_cast<CBkPanel*>(&root);
    if (!panel || panel->OnlyDrawChild()) return;
    for (const auto& child : panel->Children()) CollectKeyboardStops(*child, stops);
}

}  // namespace skin
