#include "skin/element/bk_xml.h"

#include <cstring>

namespace skin {

std::unique_ptr<TiXmlDocument> ParseXmlDocument(const std::string& text) {
    auto doc = std::make_unique<TiXmlDocument>();
    // Text resources carry a terminating zero; TinyXML reads up to it.
    doc->Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (doc->Error()) return nullptr;
    return doc;
}

const TiXmlElement* RootNamed(const TiXmlDocument* doc, const char* rootName) {
    if (!doc) return nullptr;
    const TiXmlElement* root = doc->RootElement();
    if (!root || std::strcmp(root->Value(), rootName) != 0) return nullptr;
    return root;
}

std::optional<std::string> NameOf(const TiXmlElement& e) {
    const char* name = e.Attribute("name");
    if (!name) return std::nullopt;
    return std::string(name);
}

void ForEachDefinition(const std::vector<std::string>& documents, const BkDefinitionPath& path,
                       const std::function<void(const TiXmlElement&)>& visit) {
    auto children = [&](const TiXmlElement& parent) {
        for (const TiXmlElement* c = path.child ? parent.FirstChildElement(path.child) : parent.FirstChildElement(); c;
             c = path.child ? c->NextSiblingElement(path.child) : c->NextSiblingElement())
            visit(*c);
    };
    for (const std::string& text : documents) {
        auto doc = ParseXmlDocument(text);
        const TiXmlElement* root = RootNamed(doc.get(), path.root);
        if (!root) continue;
        if (!path.group) {
            children(*root);
            continue;
        }
        for (const TiXmlElement* g = root->FirstChildElement(path.group); g; g = g->NextSiblingElement(path.group))
            if (!path.inGroup || path.inGroup(*g)) children(*g);
    }
}

}  // namespace skin
