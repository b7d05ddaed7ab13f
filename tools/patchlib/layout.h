#pragma once
// Lays out the server tree of a library update from finished data files:
//   <out>/indexfenu.dat          the index container: [info] m0 and p0
//   <out>/<p0><m0>               the zlib-compressed file list (index.txt)
//   <out>/fenu/<rp><name>.z      each data file, zlib-compressed
// The file list names every data file with its CRC-32, so the program fetches only the
// files whose installed copy differs.
#include <cstdint>
#include <string>
#include <vector>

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

// Writes the tree under outDir (created when missing). False with `error` for a name that
// would leave its folder or a file that cannot be written.
bool LayOutLibrary(const std::vector<DataFile>& files, const LayoutOptions& options, const std::string& outDir,
                   std::string& error);

}  // namespace patchlib
