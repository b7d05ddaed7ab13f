#include "skin/style/bk_color.h"

#include "skin/element/bk_xml.h"
#include "skin/style/bk_value_parse.h"

namespace skin {

bool BkColorValues::SetColorAttribute(const std::string& n, const std::string& v) {
    if (n == "crbg") crBg = ParseColor(v);
    else if (n == "crbghover") crBgHover = ParseColor(v);
    else if (n == "crtext") crText = ParseColor(v);
    else if (n == "crhover") crHoverText = ParseColor(v);
    else if (n == "crdisabled") crDisabledText = ParseColor(v);
    else if (n == "crshadow") crShadow = ParseColor(v);
    else return false;
    return true;
}

AttrResult BkColor::SetAttribute(const std::string& n, const std::string& v, bool) {
    if (SetColorAttribute(n, v)) return AttrResult::Ok;
    if (n != "name") return AttrResult::Unknown;
    name = v;
    return AttrResult::Ok;
}

BkColorPool& BkColorPool::Instance() {
    static BkColorPool pool;
    return pool;
}

BkColorPool::BkColorPool() { Clear(); }

void BkColorPool::Clear() {
    sets_.clear();
    sets_.emplace(std::string(), std::make_unique<BkColor>());
}

const BkColor* BkColorPool::Lookup(const std::string& name) const {
    auto it = sets_.find(name);
    return it == sets_.end() ? nullptr : it->second.get();
}

bool BkColorPool::Load(const std::vector<std::string>& documents, int level) {
    Clear();
    for (const std::string& text : documents) {
        auto doc = ParseXmlDocument(text);
        const TiXmlElement* root = RootNamed(doc.get(), "colors");
        if (!root) continue;
        for (const TiXmlElement* l = root->FirstChildElement("level"); l; l = l->NextSiblingElement("level")) {
            const char* lv = l->Attribute("level");
            if (ParseInt(lv ? lv : "") != level) continue;
            for (const TiXmlElement* c = l->FirstChildElement("color"); c; c = c->NextSiblingElement("color")) {
                const char* name = c->Attribute("name");
                if (!name || sets_.count(name)) continue;
                auto set = std::make_unique<BkColor>();
                set->LoadFromXml(c);
                sets_.emplace(name, std::move(set));
            }
        }
    }
    return !documents.empty();
}

}  // namespace skin
