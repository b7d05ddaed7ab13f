#pragma once
// BkHandleMap: the process-wide map from element handle to element. Handles start at 1,
// are never reused, and every parent reference in a tree is a handle looked up here.
#include <mutex>
#include <unordered_map>

#include "skin/element/bk_types.h"

namespace skin {

class CBkWindow;

class BkHandleMap {
public:
    static BkHandleMap& Instance();

    BkElementHandle Register(CBkWindow* element);
    void Unregister(BkElementHandle handle);
    // The element, or null for an unknown or deleted handle.
    CBkWindow* Lookup(BkElementHandle handle) const;

private:
    BkHandleMap() = default;
    mutable std::mutex lock_;
    BkElementHandle counter_ = 0;
    std::unordered_map<BkElementHandle, CBkWindow*> map_;
};

}  // namespace skin
