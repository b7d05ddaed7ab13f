/*
 * Keeps images in a map under rising numbers, with one mutex held during each lookup or change.
 */
#include "skin/controls/bk_picture_handles.h"

namespace skin {

BkPictureHandles& BkPictureHandles::Instance() {
    static BkPictureHandles table;
    return table;
}

int64_t BkPictureHandles::Add(const QImage& picture) {
    std::lock_guard lock(lock_);
    pictures_[++counter_] = picture;
    return counter_;
}

void BkPictureHandles::Remove(int64_t handle) {
    std::lock_guard lock(lock_);
    pictures_.erase(handle);
}

// Returns an image of its own, still usable after the entry is removed.
QImage BkPictureHandles::Get(int64_t handle) const {
    std::lock_guard lock(lock_);
    auto it = pictures_.find(handle);
    return it == pictures_.end() ? QImage() : it->second;
}

}  // namespace skin
