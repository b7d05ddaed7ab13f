/*
 * Owns the style classes by name and keeps an empty-named default as the answer for unknown ones.
 * Load goes through Clear, which restores that default before any class is read. References from
 * Get end with the next Clear or Load.
 */
#include "skin/style/bk_style_pool.h"

#include "skin/element/bk_xml.h"

namespace skin {

BkStylePool& BkStylePool::Instance() {
    static BkStylePool pool;
    return pool;
}

BkStyle& BkStylePool::Default() {
    auto& slot = styles_[std::string()];
    // Creates the default when it is missing, so Get works even before the first Load.
    if (!slot) slot = std::make_unique<BkStyle>();
    return *slot;
}

const BkStyle& BkStylePool::Get(const std::string& className) {
    auto it = styles_.find(className);
    if (it != styles_.end()) return *it->second;
    return Default();
}

void BkStylePool::Clear() {
    styles_.clear();
    Default();
}

bool BkStylePool::Load(const std::vector<std::string>& documents) {
    Clear();
    LoadFirstDefinitions(
        documents, {.root = "style", .child = "class"}, styles_,
        NameOf,
        [this](const std::string& name, pugi::xml_node c) {
            auto style = std::make_unique<BkStyle>();
            style->LoadFromXml(c);
            styles_.emplace(name, std::move(style));
        });
    return !documents.empty();
}

}  // namespace skin
