#pragma once
// Synthetic catalogues shaped like the vendor's: one update per two file records (x86 and
// x64, each its own item with a condition), Chinese titles and descriptions, real-looking
// download URLs. Written in UTF-8, as administrators write catalogues for patchlib.
#include <cstddef>
#include <string>

namespace librarybench {

struct CatalogueShape {
    size_t first = 0;        // global index of the first record (URLs and KB numbers follow it)
    size_t count = 0;        // file records
    bool office = false;     // Office conditions instead of system ones
    size_t changeEvery = 0;  // every changeEvery-th record gets another URL (0: none)
    std::string host = "http://download.windowsupdate.com";  // of every download URL
};

std::string GenerateCatalogueXml(const CatalogueShape& shape);

}  // namespace librarybench
