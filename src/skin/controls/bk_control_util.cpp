/*
 * Looks up skins by name and keeps the process-wide lists of grouped elements, on which
 * CheckInGroup builds the one-checked-at-a-time rule. The registry stores plain pointers and does
 * not own the elements, so each must leave its group before it is destroyed. A mutex guards the
 * lists.
 */
#include "skin/controls/bk_control_util.h"

#include <algorithm>

#include "skin/element/bk_window.h"
#include "skin/skins/bk_skin_img_horz_extend.h"
#include "skin/skins/bk_skin_registry.h"

namespace skin {

CBkSkinBase* FindSkin(const std::string& name) {
    return name.empty() ? nullptr : BkSkinRegistry::Instance().Get(name);
}

Size SkinSize(const std::string& name) {
    const CBkSkinBase* skin = FindSkin(name);
    return skin ? skin->GetSize() : Size{};
}

int StandardStateIndex(uint32_t state, bool disabled) {
    return disabled ? 3 : StandardStateIndex(static_cast<int>(state));
}

BkGroupRegistry& BkGroupRegistry::Instance() {
    static BkGroupRegistry registry;
    return registry;
}

void BkGroupRegistry::Join(const std::string& group, CBkWindow* element) {
    std::lock_guard lock(lock_);
    // The first member creates the group. Joining twice has no further effect, so one Leave is
    // enough.
    auto& members = groups_[group];
    if (std::find(members.begin(), members.end(), element) == members.end()) members.push_back(element);
}

void BkGroupRegistry::Leave(const std::string& group, CBkWindow* element) {
    std::lock_guard lock(lock_);
    auto it = groups_.find(group);
    if (it == groups_.end()) return;
    std::erase(it->second, element);
    // Dropping the emptied group keeps the map from collecting names no longer in use.
    if (it->second.empty()) groups_.erase(it);
}

std::vector<CBkWindow*> BkGroupRegistry::Members(const std::string& group) const {
    std::lock_guard lock(lock_);
    auto it = groups_.find(group);
    return it == groups_.end() ? std::vector<CBkWindow*>{} : it->second;
}

void CheckInGroup(CBkWindow& element, const std::string& group) {
    element.ChangeState(BkStateChecked, 0);
    // Members returns a copy and has released its lock by now, so a state change that leads to
    // Join or Leave neither deadlocks nor disturbs this loop. The element itself is not repainted
    // here; that is left to the caller.
    for (CBkWindow* other : BkGroupRegistry::Instance().Members(group)) {
        if (other == &element || !(other->State() & BkStateChecked)) continue;
        other->ChangeState(0, BkStateChecked);
        other->RequestRepaint();
    }
}

}  // namespace skin
