#pragma once
// The two INI texts of a library update: the index ("indexfenu.txt", packed into the
// container) and the file list ("index.txt", zlib-compressed on the server).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace patchlib {

// [info] with m0 (name of the compressed list) and p0 (its folder, "/" separated).
std::string FormatIndexInfo(const std::string& p0, const std::string& m0);

struct ListEntry {
    std::string section;  // any unique name
    std::string fn;       // name of the data file as installed
    uint32_t crc = 0;     // CRC-32 of the installed (inflated) file
    std::string sfn;      // name of the compressed file on the server
    std::string rp;       // its folder below "fenu/"; empty for none
    // Size of the installed (inflated) file in bytes ("S"): the program lets the download
    // inflate to about that much and no further. Readers that do not know the key skip it.
    std::optional<uint64_t> size = std::nullopt;
};

// One section per entry with FN, C, S (when known), SFN and RP (when given); CR LF lines.
std::string FormatFileList(const std::vector<ListEntry>& entries);

}  // namespace patchlib
