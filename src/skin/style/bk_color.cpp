/*
 * Reads named color sets and keeps those of one level in a pool. Load empties the pool, filters
 * the groups by level and lets each new set parse its own attributes. The pool owns the sets, so a
 * pointer from Lookup is good only until the next Clear or Load.
 */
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
    // An empty-named set with the default colors is put back after each clearing, so looking up an
    // empty name does not answer null.
    sets_.emplace(std::string(), std::make_unique<BkColor>());
}

const BkColor* BkColorPool::Lookup(const std::string& name) const {
    auto it = sets_.find(name);
    return it == sets_.end() ? nullptr : it->second.get();
}

bool BkColorPool::Load(const std::vector<std::string>& documents, int level) {
    Clear();
    BkDefinitionPath path{.root = "colors", .child = "color", .group = "level",
                         .inGroup = [level](pugi::xml_node l) {
                             const char* lv = AttributeOf(l, "level");
                             // A group without a level attribute counts as level 0.
                             return ParseInt(lv ? lv : "") == level;
                         }};
    LoadFirstDefinitions(
        documents, path, sets_, NameOf,
        [this](const std::string& name, pugi::xml_node c) {
            auto set = std::make_unique<BkColor>();
            set->LoadFromXml(c);
            // emplace leaves an existing entry alone, which also protects the empty-named default
            // set from being replaced.
            sets_.emplace(name, std::move(set));
        });
    return !documents.empty();
}

}  // namespace skin
