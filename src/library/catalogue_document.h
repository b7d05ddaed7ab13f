#pragma once
// A library data file read as far as the catalogue's XML: decoded from its container and
// parsed in place, the parsed text pointing into the decoded body. A large catalogue is
// parsed a part at a time (library/catalogue_parts.h) when it is walked; a small or an odd
// one is parsed whole at once. The reader takes its records from the walk; the update
// checks with it that a new data file is readable before it replaces the installed one,
// and hands it on to the reader.
#include <pugixml.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/bk_dat_lib_content.h"

namespace library {

// Real catalogues nest a handful of levels; deeper ones are refused as hostile.
constexpr size_t kMaxCatalogueDepth = 256;

struct CatalogueDocument {
    BkDatLibContent content;  // holds the text the document points into
    pugi::xml_document doc;   // the whole document, when it is not read in parts
    // The parts of the updates element's content, when it is read in parts.
    std::vector<std::pair<size_t, size_t>> parts;
    bool inParts = false;

    // Numbers a reader works out for a part ahead of its visit.
    using PartNotes = std::vector<size_t>;
    using Visit = std::function<void(const pugi::xml_node& updates, size_t part, const PartNotes& notes)>;
    using Note = std::function<void(const pugi::xml_node& updates, PartNotes& notes)>;
    // Calls `visit` with each element whose element children are the catalogue's updates,
    // in order: the updates element, or one parsed part after another (each valid only
    // during its call). Each part is parsed, and given to `note` when there is one, on a
    // second thread while the part before is visited; `note` may only read what no visit
    // changes. False when a part does not parse: the document is not well-formed.
    bool VisitUpdates(const Visit& visit, const Note& note = {}) const;
    // Whether every part parses (a document read whole has parsed already).
    bool EveryPartParses() const;
    // The part's updates parsed again into `holder`, for a reader that needs an earlier one.
    pugi::xml_node ReparsePart(size_t part, pugi::xml_document& holder, std::string& text) const;
};

// Empty when the file does not load, nests too deeply or is not well-formed XML. A
// document read in parts is checked part by part as it is walked. `name` names the file
// in the log when `path` does not.
std::unique_ptr<CatalogueDocument> ParseCatalogueFile(const std::wstring& path, const std::wstring& name = {});
// The same for a data file's bytes in memory, every part checked now; `name` is for the log.
std::unique_ptr<CatalogueDocument> ParseCatalogueData(std::string_view file, const std::wstring& name);

// The text of an element as the catalogue has always been read: that of its first child
// when that is text, blanks at either end dropped and runs of blanks inside made one
// space (CDATA as it stands). `scratch` holds it when it had to change.
std::string_view ElementText(const pugi::xml_node& element, std::string& scratch);

}  // namespace library
