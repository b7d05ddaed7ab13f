/*
 * Decodes picture bytes into QImage and keeps the results in per-id caches shared by the whole
 * process. A lookup tries the cache first, then asks the resource loader or reads a file, decodes
 * the bytes and stores what came out. The PNG, JPEG and BMP pools return pointers or references
 * into their maps, which hold until Clear, so callers that outlive a reload need their own copy.
 * The last pool returns bitmaps by value instead.
 */
#include "skin/skins/bk_image_pools.h"

#include "platform/files.h"
#include "skin/gfx/bmp_decode.h"
#include "skin/resource/bk_resource_loader.h"

namespace skin {

QImage DecodePicture(const std::string& bytes, const char* format) {
    QImage image;
    // With a null format Qt recognises the type from the data itself. Bytes that fail to decode
    // leave the image null, which callers test for.
    image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), format);
    return image;
}

const QImage* BkPicturePool::Get(int id) {
    auto it = pictures_.find(id);
    if (it != pictures_.end()) return &it->second;
    auto bytes = BkResourceLoader::Instance().LoadResource(id, kind_, true);
    if (!bytes) return nullptr;
    QImage image = DecodePicture(*bytes);
    if (image.isNull()) return nullptr;
    // Growing an unordered_map does not move its elements, so pointers handed out earlier survive
    // later inserts.
    return &pictures_.emplace(id, std::move(image)).first->second;
}

const QImage& BkPicturePool::GetDense(int id) {
    auto it = dense_.find(id);
    if (it != dense_.end()) return it->second;
    QImage image;
    if (auto bytes = BkResourceLoader::Instance().LoadDenseVariant(id, kind_, true)) image = DecodePicture(*bytes);
    // Stored even when null, so an id without a dense copy is not searched for again at each call.
    return dense_.emplace(id, std::move(image)).first->second;
}

BkPicturePool& BkPngPool::Instance() {
    static BkPicturePool pool("png");
    return pool;
}

BkPicturePool& BkJpgPool::Instance() {
    static BkPicturePool pool("jpg");
    return pool;
}

BkBmpPool& BkBmpPool::Instance() {
    static BkBmpPool pool;
    return pool;
}

const QImage* BkBmpPool::Get(int id) {
    auto it = bitmaps_.find(id);
    if (it != bitmaps_.end()) return &it->second;
    const BkResourceLoader& loader = BkResourceLoader::Instance();
    QImage image;
    // The first source that decodes wins; once image is set, further bytes are ignored.
    auto tryBytes = [&image](const std::string& bytes) {
        if (image.isNull()) image = DecodeBmp(bytes);
    };
    if (IBkExtraResource* extra = loader.ExtraSource()) {
        std::string bytes;
        // The common picture is asked for when the own one is not fetched. Bytes that are fetched
        // but do not decode lead on to the folders.
        if (extra->FetchOwn("bmp", id, bytes) || extra->FetchCommon("bmp", id, bytes)) tryBytes(bytes);
    }
    for (const std::wstring* folder : {&loader.FirstFolder(), &loader.SecondFolder()}) {
        if (image.isNull()) {
            if (auto bytes = BkResourceLoader::ReadFolderResource(*folder, id, "bmp")) tryBytes(*bytes);
        }
    }
    if (image.isNull()) {
        for (const std::string& copy : loader.BuiltInCopies(id, "bmp", false)) tryBytes(copy);
    }
    if (image.isNull()) return nullptr;
    return &bitmaps_.emplace(id, std::move(image)).first->second;
}

BkSkinPool& BkSkinPool::Instance() {
    static BkSkinPool pool;
    return pool;
}

BkSkinPool::BkSkinPool() : programFolder_(platform::ModuleDir()) {}

void BkSkinPool::SetProgramFolder(const std::wstring& folder) {
    programFolder_ = platform::WithTrailingSlash(folder);
}

CBkBitmap BkSkinPool::Get(int id, const std::wstring& fileName, const char* type) {
    auto it = bitmaps_.find(id);
    if (it != bitmaps_.end()) return it->second;
    QImage image;
    // An empty name must be ruled out first, as the path would then be the program folder itself.
    if (!fileName.empty() && platform::PathExists(programFolder_ + fileName)) {
        if (auto bytes = platform::ReadWholeFile(programFolder_ + fileName)) image = DecodePicture(*bytes);
    }
    // Reached also when the file exists but cannot be read or decoded.
    if (image.isNull()) {
        if (auto bytes = BkResourceLoader::Instance().LoadResource(id, type, true)) image = DecodePicture(*bytes);
    }
    if (image.isNull()) return {};
    CBkBitmap bitmap(image);
    bitmaps_.emplace(id, bitmap);
    return bitmap;
}

}  // namespace skin
