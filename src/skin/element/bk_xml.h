#pragma once
// Parsing the skin's XML documents (UTF-8, whatever they declare) with pugixml. Every
// document's text is read the way skins have always been read: see ParseXmlDocument.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace skin {

// The parsed document, or null when it does not parse. Its text nodes hold their text as
// skins have always seen it: blanks at either end dropped, runs of blanks inside made one
// space, and entity and character references decoded after that (so "&#32;" stays a space);
// text that is only blanks is no node at all. CDATA stays as it stands, attribute values
// keep their blanks and have their references decoded. A malformed character reference
// fails the whole document.
std::unique_ptr<pugi::xml_document> ParseXmlDocument(const std::string& text);
// The root element when the document parses and its root is named `rootName`.
pugi::xml_node RootNamed(const pugi::xml_document* doc, const char* rootName);

// The value of the attribute `name`, or null when the element has none.
const char* AttributeOf(pugi::xml_node e, const char* name);
// The first child element of `parent` and the next sibling element after `e`, named `name`
// or, when it is null, any; a null node when there is none.
pugi::xml_node FirstElement(pugi::xml_node parent, const char* name = nullptr);
pugi::xml_node NextElement(pugi::xml_node e, const char* name = nullptr);
// Whether the node is text: plain or CDATA.
bool IsText(pugi::xml_node n);
// The text of an element: that of its first child when that is text, else null.
const char* ElementText(pugi::xml_node e);

// Where the definitions of a skin table sit in its documents: the children named `child`
// (any child when null) of a root named `root`, or, with a `group`, of those group
// elements under the root that `inGroup` accepts.
struct BkDefinitionPath {
    const char* root = nullptr;
    const char* child = nullptr;
    const char* group = nullptr;
    std::function<bool(pugi::xml_node)> inGroup = nullptr;
};

// Visits every definition element of the documents in priority order; a document that does
// not parse or has another root is skipped.
void ForEachDefinition(const std::vector<std::string>& documents, const BkDefinitionPath& path,
                       const std::function<void(pugi::xml_node)>& visit);

// The "name" attribute as a table key, or nothing when it is missing.
std::optional<std::string> NameOf(pugi::xml_node e);

// The loading rule of every skin table: the first definition of a key wins. `keyOf` answers
// the element's key (or nothing, to skip it); `define` enters a key not yet in `table`.
template <class Table, class KeyOf, class Define>
void LoadFirstDefinitions(const std::vector<std::string>& documents, const BkDefinitionPath& path,
                          const Table& table, KeyOf keyOf, Define define) {
    ForEachDefinition(documents, path, [&](pugi::xml_node e) {
        auto key = keyOf(e);
        if (key && !table.count(*key)) define(*key, e);
    });
}

}  // namespace skin
