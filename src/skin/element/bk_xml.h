#pragma once
// Parsing the skin's XML documents (UTF-8) with TinyXML.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tinyxml.h>

namespace skin {

// The parsed document, or null when it does not parse.
std::unique_ptr<TiXmlDocument> ParseXmlDocument(const std::string& text);
// The root element when the document parses and its root is named `rootName`.
const TiXmlElement* RootNamed(const TiXmlDocument* doc, const char* rootName);

// Where the definitions of a skin table sit in its documents: the children named `child`
// (any child when null) of a root named `root`, or, with a `group`, of those group
// elements under the root that `inGroup` accepts.
struct BkDefinitionPath {
    const char* root = nullptr;
    const char* child = nullptr;
    const char* group = nullptr;
    std::function<bool(const TiXmlElement&)> inGroup = nullptr;
};

// Visits every definition element of the documents in priority order; a document that does
// not parse or has another root is skipped.
void ForEachDefinition(const std::vector<std::string>& documents, const BkDefinitionPath& path,
                       const std::function<void(const TiXmlElement&)>& visit);

// The "name" attribute as a table key, or nothing when it is missing.
std::optional<std::string> NameOf(const TiXmlElement& e);

// The loading rule of every skin table: the first definition of a key wins. `keyOf` answers
// the element's key (or nothing, to skip it); `define` enters a key not yet in `table`.
template <class Table, class KeyOf, class Define>
void LoadFirstDefinitions(const std::vector<std::string>& documents, const BkDefinitionPath& path,
                          const Table& table, KeyOf keyOf, Define define) {
    ForEachDefinition(documents, path, [&](const TiXmlElement& e) {
        auto key = keyOf(e);
        if (key && !table.count(*key)) define(*key, e);
    });
}

}  // namespace skin
