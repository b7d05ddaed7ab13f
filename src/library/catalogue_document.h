#pragma once
// A library data file read as far as the catalogue's XML document: decoded from its
// container and parsed in place, the document's text pointing into the decoded body. The
// reader takes its records from the document; the update checks with it that a new data
// file is readable before it replaces the installed one, and hands it on to the reader.
#include <pugixml.hpp>

#include <memory>
#include <string>
#include <string_view>

#include "library/bk_dat_lib_content.h"

namespace library {

// Real catalogues nest a handful of levels; deeper ones are refused as hostile.
constexpr size_t kMaxCatalogueDepth = 256;

struct CatalogueDocument {
    BkDatLibContent content;  // holds the text the document points into
    pugi::xml_document doc;
};

// Empty when the file does not load, nests too deeply or is not well-formed XML.
std::unique_ptr<CatalogueDocument> ParseCatalogueFile(const std::wstring& path);
// The same for a data file's bytes in memory; `name` is for the log.
std::unique_ptr<CatalogueDocument> ParseCatalogueData(std::string_view file, const std::wstring& name);

// The text of an element as the catalogue has always been read: that of its first child
// when that is text, blanks at either end dropped and runs of blanks inside made one
// space (CDATA as it stands). `scratch` holds it when it had to change.
std::string_view ElementText(const pugi::xml_node& element, std::string& scratch);

}  // namespace library
