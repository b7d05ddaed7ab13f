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

}  // namespace skin
