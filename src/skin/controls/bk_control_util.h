#pragma once
// What the control kinds share: the skin of a name, the standard state index, and the
// group registry of toggling elements.
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "skin/gfx/gdi_types.h"

namespace skin {

class CBkSkinBase;
class CBkWindow;

// The named skin, prepared; null for an empty or unknown name.
CBkSkinBase* FindSkin(const std::string& name);
// The skin's size, or (0, 0) without one.
Size SkinSize(const std::string& name);

// disabled → 3, else pressed → 2, else hover → 1, else 0. `disabled` is the element's
// (deep) disabled test, so a disabled ancestor counts.
int StandardStateIndex(uint32_t state, bool disabled);

// The process-wide groups of "img", "imgbtn", "radio" and "customradio" elements by group
// name. Elements join when they finish loading and leave when they are destroyed.
class BkGroupRegistry {
public:
    static BkGroupRegistry& Instance();
    void Join(const std::string& group, CBkWindow* element);
    void Leave(const std::string& group, CBkWindow* element);
    // A copy of the members in joining order, so that callers may change them freely.
    std::vector<CBkWindow*> Members(const std::string& group) const;

private:
    BkGroupRegistry() = default;
    mutable std::mutex lock_;
    std::unordered_map<std::string, std::vector<CBkWindow*>> groups_;
};

// Checks `element` and unchecks, and repaints, every other checked member of its group.
void CheckInGroup(CBkWindow& element, const std::string& group);

}  // namespace skin
