#pragma once
// Publishes catalogues as a library update: each catalogue becomes an "HLKB" data file,
// and the data files are laid out as the update server serves them (see layout.h).
// Catalogues on disk are converted, encoded and compressed as they are read, so memory
// stays a few blocks whatever their size.
#include <string>
#include <vector>

#include "catalogue_text.h"
#include "layout.h"

namespace patchlib {

struct CatalogueFile {
    std::string name;          // data file name as installed, e.g. "system.dat"
    std::string catalogueXml;  // the catalogue, ANSI (GBK) text
    unsigned char key = 0x5A;  // the data file's key byte
};

// A catalogue file to publish.
struct CatalogueOnDisk {
    std::string name;          // data file name as installed
    std::string path;          // the catalogue XML
    bool ansi = false;         // GBK already; otherwise UTF-8, converted (CatalogueToAnsi)
    unsigned char key = 0x5A;  // the data file's key byte
};

// The "HLKB" data file of a catalogue.
std::string BuildDataFile(const std::string& catalogueXml, unsigned char key);

// The "HLKB" data file of a catalogue on disk, written to outPath. False with a message.
bool WriteDataFile(const CatalogueOnDisk& catalogue, const std::string& outPath, std::string& error);

// Writes the tree into outDir (created as needed). False with a message on failure.
bool Publish(const std::vector<CatalogueFile>& files, const LayoutOptions& options, const std::wstring& outDir,
             std::string& error);
bool Publish(const std::vector<CatalogueOnDisk>& files, const LayoutOptions& options, const std::string& outDir,
             std::string& error);

}  // namespace patchlib
