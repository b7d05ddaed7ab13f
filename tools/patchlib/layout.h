#pragma once
// Lays out the server tree of a library update from finished data files:
//   <out>/indexfenu.dat          the index container: [info] m0 and p0
//   <out>/<p0><m0>               the zlib-compressed file list (index.txt)
//   <out>/fenu/<rp><name>.z      each data file, zlib-compressed
// The file list names every data file with its CRC-32 and size, so the program fetches
// only the files whose installed copy differs and knows how large each may inflate.
// Data files are compressed as they are read: a tree of any size is made in little memory.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zlib_deflate.h"

namespace patchlib {

struct LayoutOptions {
    uint32_t key = 0;          // key word of the index container
    std::string p0 = "v1/";    // folder of the file list ("" or ending with "/")
    std::string m0 = "index.z";
    std::string rp;            // folder of the data files below "fenu/" ("" or ending with "/")
};

struct DataFile {
    std::string name;   // as installed beside the program (FN), UTF-8 as file names are
    std::string bytes;  // its content
};

// A data file made while it is written: `write` hands its bytes to the sink in order and
// returns false (with `error` set) when it cannot make them all.
struct DataSource {
    std::string name;  // as DataFile::name
    std::function<bool(const ByteSink& sink, std::string& error)> write;
};

// A finished data file read from disk in blocks.
DataSource DataFileOnDisk(const std::string& name, const std::string& path);

// Folders and names of the options that stay inside the tree; false with `error` otherwise.
bool CheckLayoutOptions(const LayoutOptions& options, std::string& error);
// A data file name that stays in its folder; false with `error` otherwise.
bool CheckDataFileName(const std::string& name, std::string& error);

// Writes the tree under outDir (created when missing). False with `error` for a name that
// would leave its folder or a file that cannot be written or read.
bool LayOutLibrary(const std::vector<DataSource>& files, const LayoutOptions& options, const std::string& outDir,
                   std::string& error);
bool LayOutLibrary(const std::vector<DataFile>& files, const LayoutOptions& options, const std::string& outDir,
                   std::string& error);

}  // namespace patchlib
