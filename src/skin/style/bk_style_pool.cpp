#include "skin/style/bk_style_pool.h"

#include "skin/element/bk_xml.h"

namespace skin {

BkStylePool& BkStylePool::Instance() {
    static BkStylePool pool;
    return pool;
}

BkStyle& BkStylePool::Default() {
    auto& slot = styles_[std::string()];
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
    for (const std::string& text : documents) {
        auto doc = ParseXmlDocument(text);
        const TiXmlElement* root = RootNamed(doc.get(), "style");
        if (!root) continue;
        for (const TiXmlElement* c = root->FirstChildElement("class"); c; c = c->NextSiblingElement("class")) {
            const char* name = c->Attribute("name");
            if (!name || styles_.count(name)) continue;
            auto style = std::make_unique<BkStyle>();
            style->LoadFromXml(c);
            styles_.emplace(name, std::move(style));
        }
    }
    return !documents.empty();
}

}  // namespace skin
