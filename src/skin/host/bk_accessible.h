#pragma once
// What assistive technology learns of a host window: its windowless controls (buttons,
// links, tick boxes, tab strips) are children of the window's accessible object with a
// name and a role ("开始下载", button), their state (disabled, checked, focused) and a
// press action; the window's real child windows follow as Qt describes them.
#include "skin/element/bk_types.h"

namespace skin {

class CBkDialogView;

// Tells assistive technology that a control of the view has the keyboard now.
void NotifyAccessibleFocus(CBkDialogView* view, BkElementHandle handle);

// Installs the accessibility factory of the host windows (once; later calls do nothing).
// Host windows register themselves with BkAccessibleOwners<CBkDialogView>.
void InstallBkAccessibility();

}  // namespace skin
