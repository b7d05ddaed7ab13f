/*
 * Creates skins from XML elements and owns them by name for the whole process. Load empties the
 * map and has CreateSkin choose the class from the element's tag; the new skin then reads its own
 * attributes. Get prepares a skin before handing it out. The pointers it returns belong to the
 * registry and end with the next Load or Clear.
 */
#include "skin/skins/bk_skin_registry.h"

#include "skin/element/bk_xml.h"
#include "skin/skins/bk_image_skin.h"
#include "skin/skins/bk_jpg_skin.h"
#include "skin/skins/bk_normal_skin.h"
#include "skin/skins/bk_png_skin.h"
#include "skin/skins/bk_skin_button.h"
#include "skin/skins/bk_skin_gradation.h"
#include "skin/skins/bk_skin_img_frame.h"
#include "skin/skins/bk_skin_img_horz_extend.h"

namespace skin {

BkSkinRegistry& BkSkinRegistry::Instance() {
    static BkSkinRegistry registry;
    return registry;
}

// Tags are compared exactly, including case; a new skin class needs a line here before documents
// can use it.
std::unique_ptr<CBkSkinBase> CreateSkin(std::string_view tag) {
    if (tag == "imglst") return std::make_unique<CBkImageSkin>();
    if (tag == "imgframe") return std::make_unique<CBkSkinImgFrame>();
    if (tag == "button") return std::make_unique<CBkSkinButton>();
    if (tag == "imghorzex") return std::make_unique<CBkSkinImgHorzExtend>();
    if (tag == "gradation") return std::make_unique<CBkSkinGradation>();
    if (tag == "png") return std::make_unique<CBkPngSkin>();
    if (tag == "jpg") return std::make_unique<CBkJpgSkin>();
    if (tag == "skinpng") return std::make_unique<CBkNormalPngSkin>();
    if (tag == "skinjpg") return std::make_unique<CBkNormalJPGSkin>();
    return nullptr;
}

CBkSkinBase* BkSkinRegistry::Get(const std::string& name) {
    auto it = skins_.find(name);
    if (it == skins_.end()) return nullptr;
    // Prepare runs on every lookup, not just the first.
    it->second->Prepare();
    return it->second.get();
}

bool BkSkinRegistry::Load(const std::vector<std::string>& documents) {
    skins_.clear();
    LoadFirstDefinitions(
        documents, {.root = "skins"}, skins_, NameOf,
        [this](const std::string& name, pugi::xml_node x) {
            std::unique_ptr<CBkSkinBase> skin = CreateSkin(x.name());
            // An element with an unknown tag adds no entry under its name.
            if (!skin) return;
            skin->LoadFromXml(x);
            skins_.emplace(name, std::move(skin));
        });
    // This is true even if the documents defined no usable skin.
    return !documents.empty();
}

}  // namespace skin
