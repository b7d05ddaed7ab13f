#include "skin/element/bk_handle_map.h"

#include <cstdlib>
#include <limits>


namespace skin {

BkHandleMap& BkHandleMap::Instance() {
    static BkHandleMap* map = new BkHandleMap;  // outlives every static element tree
    return *map;
}

BkElementHandle BkHandleMap::Register(CBkWindow* element) {
    std::lock_guard<std::mutex> guard(lock_);
    if (counter_ == std::numeric_limits<BkElementHandle>::max()) {
        // Wrapping would hand out a handle again; that must never happen.
        std::abort();
    }
    BkElementHandle handle = ++counter_;
    map_.emplace(handle, element);
    return handle;
}

void BkHandleMap::Unregister(BkElementHandle handle) {
    std::lock_guard<std::mutex> guard(lock_);
    map_.erase(handle);
}

CBkWindow* BkHandleMap::Lookup(BkElementHandle handle) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = map_.find(handle);
    return it == map_.end() ? nullptr : it->second;
}

}  // namespace skin
