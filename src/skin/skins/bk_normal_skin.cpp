/*
 * Adds a file name and a constant alpha to the common picture attributes, and fetches the bitmap
 * through the shared skin pool, which prefers the file to the resource.
 */
#include "skin/skins/bk_normal_skin.h"

#include "platform/ini.h"
#include "platform/text.h"
#include "skin/skins/bk_image_pools.h"
#include "skin/style/bk_value_parse.h"

namespace skin {

AttrResult CBkNormalSkin::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    if (CBkPictureSkin::SetAttribute(n, v, loading) != AttrResult::Unknown) return AttrResult::Ok;
    if (n == "file") file_ = platform::Utf8ToWide(v);
    else if (n == "alpha") alpha_ = ParseInt(v);
    else if (n == "extern_alpha_key") externAlphaKey_ = platform::Utf8ToWide(v);
    else return AttrResult::Unknown;
    return AttrResult::Ok;
}

bool CBkNormalSkin::Prepare() {
    if (!bitmap_.IsNull()) return true;
    BkSkinPool& pool = BkSkinPool::Instance();
    bitmap_ = pool.Get(src_, file_, PictureType());
    // A named key replaces any "alpha" attribute, with 255 as the default. It is read here because
    // all attributes must be known first.
    if (UsesExternAlpha() && !externAlphaKey_.empty()) {
        alpha_ = platform::GetProfileInt(L"alpha", externAlphaKey_, 255,
                                         pool.ProgramFolder() + L"data/skin/skincfg.ini");
    }
    return !bitmap_.IsNull();
}

}  // namespace skin
