#pragma once
// The elements a keyboard reaches: the host's Tab order walks the trees in document order
// and stops at the controls a click would work (buttons, links, tabs, check boxes) and at
// the real windows that take the focus (lists, edit fields). The same kinds are what
// assistive technology is told about.
#include <vector>

#include "skin/element/bk_panel.h"

namespace skin {

// A control the keyboard can reach and work with Space and Enter (a tab control: with the
// arrows). Elements without id and link answer nothing when clicked and are left out, except
// the kinds that change their own state.
bool IsKeyboardControl(const CBkWindow& element);
// A "realwnd" or "realwnd2" element (its real window is the host's to judge).
bool IsRealWindowElement(const CBkWindow& element);

// Shown, enabled controls and real-window elements below `root`, in document order: a tab
// control's current page follows the tab control; a dialog button's children only draw.
void CollectKeyboardStops(CBkWindow& root, std::vector<CBkWindow*>& stops);

}  // namespace skin
