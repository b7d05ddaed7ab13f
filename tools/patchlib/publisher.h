#pragma once
// Publishes catalogues as a library update: each catalogue becomes an "HLKB" data file,
// and the data files are laid out as the update server serves them (see layout.h).
#include <string>
#include <vector>

#include "layout.h"

namespace patchlib {

struct CatalogueFile {
    std::string name;          // data file name as installed, e.g. "system.dat"
    std::string catalogueXml;  // the catalogue, ANSI (GBK) text
    unsigned char key = 0x5A;  // the data file's key byte
};

// The "HLKB" data file of a catalogue.
std::string BuildDataFile(const std::string& catalogueXml, unsigned char key);

// Catalogue text as administrators write it (UTF-8) in the ANSI code page the program
// reads, with an XML declaration that says so.
std::string CatalogueToAnsi(const std::string& utf8Xml);

// Writes the tree into outDir (created as needed). False with a message on failure.
bool Publish(const std::vector<CatalogueFile>& files, const LayoutOptions& options, const std::wstring& outDir,
             std::string& error);

}  // namespace patchlib
