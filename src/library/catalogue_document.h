#pragma once
// A library data file read as far as the catalogue's XML document: decoded from its
// container and parsed. The reader takes its records from the document; the update
// checks with it that a new data file is readable before it replaces the installed one.
#include <tinyxml.h>

#include <string>

namespace library {

// Real catalogues nest a handful of levels; the parser recurses once per level.
constexpr size_t kMaxCatalogueDepth = 256;

// False when the file does not load, nests too deeply or is not well-formed XML.
bool ParseCatalogueFile(const std::wstring& path, TiXmlDocument& doc);

}  // namespace library
