#pragma once
// Parsing the skin's XML documents (UTF-8) with TinyXML.
#include <memory>
#include <string>

#include <tinyxml.h>

namespace skin {

// The parsed document, or null when it does not parse.
std::unique_ptr<TiXmlDocument> ParseXmlDocument(const std::string& text);
// The root element when the document parses and its root is named `rootName`.
const TiXmlElement* RootNamed(const TiXmlDocument* doc, const char* rootName);

}  // namespace skin
