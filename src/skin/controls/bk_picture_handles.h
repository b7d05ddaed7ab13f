#pragma once
// BkPictureHandles: pictures and icons that program code hands to "memimage" and "hicon"
// elements by number. The number is a key into this table, never an address, so a layout
// or a stale number can only name a picture that is still registered, or none.
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include <QImage>

namespace skin {

class BkPictureHandles {
public:
    static BkPictureHandles& Instance();
    // Registers a picture; answers its number (never 0, never reused).
    int64_t Add(const QImage& picture);
    // Forgets the picture ("destroying" the icon); unknown numbers are ignored.
    void Remove(int64_t handle);
    // The picture, or a null image for an unknown number.
    QImage Get(int64_t handle) const;

private:
    BkPictureHandles() = default;
    mutable std::mutex lock_;
    int64_t counter_ = 0;
    std::unordered_map<int64_t, QImage> pictures_;
};

}  // namespace skin
