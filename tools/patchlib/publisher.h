#pragma once
// Lays out a complete library tree as the update server serves it:
//   indexfenu.dat            the chunked index container naming the file list (p0 + m0)
//   <p0><m0>                 the zlib-compressed file list (FN, C, SFN, RP per data file)
//   fenu/<rp><name>.z        each data file, zlib-compressed
// Data files are "HLKB" containers of a catalogue XML.
#include <cstdint>
#include <string>
#include <vector>

#include "container_writer.h"

namespace patchlib {

struct CatalogueFile {
    std::string name;          // data file name as installed, e.g. "system.dat"
    std::string catalogueXml;  // the catalogue, ANSI (GBK) text
    unsigned char key = 0x5A;  // the data file's key byte
};

struct PublishOptions {
    std::string p0 = "v1/";          // folder of the file list, "/" separated, ending with "/"
    std::string m0 = "index.z";      // name of the compressed file list
    std::string rp;                  // folder of the data files below "fenu/"
    ContainerOptions container;      // key word and chunking of indexfenu.dat
};

// The "HLKB" data file of a catalogue.
std::string BuildDataFile(const std::string& catalogueXml, unsigned char key);

// Writes the tree into outDir (created as needed). False with a message on failure.
bool Publish(const std::vector<CatalogueFile>& files, const PublishOptions& options, const std::wstring& outDir,
             std::string& error);

}  // namespace patchlib
