#pragma once
// The picture caches behind the skins. Pictures are decoded once and kept until the pool
// is emptied (on a skin reload); a failed load is not cached and is retried.
#include <optional>
#include <string>
#include <unordered_map>

#include <QImage>

#include "skin/gfx/bk_bitmap.h"

namespace skin {

// Decoded pictures of one resource kind ("png" or "jpg") by resource id.
class BkPicturePool {
public:
    explicit BkPicturePool(const char* kind) : kind_(kind) {}
    // The picture, or null when no source has it or it does not decode.
    const QImage* Get(int id);
    // Its dense ("@2x") copy; a null image when there is none.
    const QImage& GetDense(int id);
    void Clear() {
        pictures_.clear();
        dense_.clear();
    }

private:
    const char* kind_;
    std::unordered_map<int, QImage> pictures_;
    std::unordered_map<int, QImage> dense_;  // a null image: looked for, not found
};

struct BkPngPool {
    static BkPicturePool& Instance();
};
struct BkJpgPool {
    static BkPicturePool& Instance();
};

// Bitmaps by id (32-bit ones keep their alpha byte): extra source, "<folder>/<id>.bmp" in the first and second folder, then
// the program's own resources.
class BkBmpPool {
public:
    static BkBmpPool& Instance();
    const QImage* Get(int id);
    void Clear() { bitmaps_.clear(); }

private:
    BkBmpPool() = default;
    std::unordered_map<int, QImage> bitmaps_;
};

// Prepared 32-bit bitmaps of the normal skins by id, and the program's folder that their
// "file" attributes are relative to.
class BkSkinPool {
public:
    static BkSkinPool& Instance();
    // The cached bitmap of `id`; else the file (program folder + fileName) when it exists,
    // else the resource (id, type). A null bitmap when none loads.
    CBkBitmap Get(int id, const std::wstring& fileName, const char* type);
    void Clear() { bitmaps_.clear(); }
    const std::wstring& ProgramFolder() const { return programFolder_; }
    void SetProgramFolder(const std::wstring& folder);

private:
    BkSkinPool();
    std::wstring programFolder_;
    std::unordered_map<int, CBkBitmap> bitmaps_;
};

// Decodes picture bytes (PNG, JPEG, BMP); a null image when they do not decode.
QImage DecodePicture(const std::string& bytes, const char* format = nullptr);

}  // namespace skin
