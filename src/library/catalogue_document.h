#pragma once
// A library data file read as far as the catalogue's XML document: decoded from its
// container and parsed. The reader takes its records from the document; the update
// checks with it that a new data file is readable before it replaces the installed one.
#include <tinyxml.h>

#include <string>
#include <string_view>

namespace library {

// Real catalogues nest a handful of levels; the parser recurses once per level.
constexpr size_t kMaxCatalogueDepth = 256;

// False when the file does not load, nests too deeply or is not well-formed XML.
bool ParseCatalogueFile(const std::wstring& path, TiXmlDocument& doc);
// The same for a data file's bytes in memory; `name` is for the log.
bool ParseCatalogueData(std::string_view file, const std::wstring& name, TiXmlDocument& doc);

}  // namespace library
