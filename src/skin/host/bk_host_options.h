#pragma once
// BkHostOptions: the few points where the viewer's top-level host behaves differently
// from the dialogs' host. One host widget serves both; these switches are its differences.
#include <string_view>

namespace skin {

// The control id a dialog's element view sends its notifications with.
inline constexpr int BkViewCtrlId = 1000;

struct BkHostOptions {
    // Sender id of the notifications: the view's id, or -1 for a host that notifies itself.
    int senderId = BkViewCtrlId;
    // The longer list of kinds that take a header press themselves ("radio", "listwnd" …).
    bool viewerClickables = false;
    // Hover notifications only when an element is under the mouse (else on every move).
    bool hoverOnlyOnHit = false;
    // Right button: capture, element messages and a right-button-up notification.
    bool rightButtonUp = false;
    // 4-pixel resize borders along the edges of a resizable window.
    bool resizeBorders = false;
    // Reads "layered" and a "full" header height.
    bool viewerLayer = false;
    // While the left button is held on an element, moves go to that element, and a release
    // outside it makes it lose its hover look.
    bool pressTracking = false;
    // The wheel goes to the element under the mouse instead of the real window below it.
    bool wheelToElement = false;
    // Enter and Escape click the elements 1 and 2 (the dialogs' frame; the viewer has no
    // OK and Cancel).
    bool enterEscapeClicks = true;

    // The dialogs' host (every Patchdesk dialog).
    static BkHostOptions Dialog() { return {}; }
    // The viewer's top-level host.
    static BkHostOptions Viewer() { return {-1, true, true, true, true, true, true, true, false}; }
};

// Whether a header element of this kind is a control of its own (it is pressed, not used
// as the caption). `dblClick`: the double-click list, which leaves out "richtext".
bool IsHeaderControlKind(std::string_view name, const BkHostOptions& options, bool dblClick);

}  // namespace skin
