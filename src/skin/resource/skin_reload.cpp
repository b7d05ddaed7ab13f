/*
 * Rebuilds the skin state from the resources: it empties the picture pools, then hands each
 * table's pool every copy the loader finds, highest priority first. Strings are loaded by a
 * separate call.
 */
#include "skin/resource/skin_reload.h"

#include "skin/resource/bk_resource_loader.h"
#include "skin/resource/lorq_skin_manager.h"
#include "skin/skins/bk_image_pools.h"
#include "skin/skins/bk_skin_registry.h"
#include "skin/style/bk_color.h"
#include "skin/style/bk_string.h"
#include "skin/style/bk_style_pool.h"

namespace skin {

void ReloadSkin() {
    int level = 1;
    if (IBkSkinProvider* provider = LorqSkinManager::Instance().SkinProvider()) {
        if (auto l = provider->CurrentLevel()) level = *l;
    }
    // The pools go first, so that no picture cached from the earlier resources outlives the
    // reload.
    BkPngPool::Instance().Clear();
    BkBmpPool::Instance().Clear();
    BkJpgPool::Instance().Clear();
    BkSkinPool::Instance().Clear();

    const BkResourceLoader& loader = BkResourceLoader::Instance();
    BkColorPool::Instance().Load(loader.LoadAllResources(kResColors, "xml"), level);
    BkSkinRegistry::Instance().Load(loader.LoadAllResources(kResSkins, "xml"));
    BkStylePool::Instance().Load(loader.LoadAllResources(kResStyles, "xml"));
}

// ReloadSkin leaves the strings alone, so new string resources take effect only through this call.
bool LoadStringTable() {
    return BkString::Instance().Load(BkResourceLoader::Instance().LoadAllResources(kResStrings, "xml"));
}

}  // namespace skin
