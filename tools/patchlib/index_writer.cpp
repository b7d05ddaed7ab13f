/*
 * Builds both texts by joining strings with nothing escaped, so the names passed in must hold no
 * line breaks.
 */
#include "index_writer.h"

namespace patchlib {

std::string FormatIndexInfo(const std::string& p0, const std::string& m0) {
    return "[info]\r\nm0=" + m0 + "\r\np0=" + p0 + "\r\n";
}

std::string FormatFileList(const std::vector<ListEntry>& entries) {
    std::string out;
    for (const auto& e : entries) {
        out += "[" + e.section + "]\r\nFN=" + e.fn + "\r\nC=" + std::to_string(e.crc) + "\r\n";
        // Tests for presence, not value: an empty file still gets "S=0".
        if (e.size) out += "S=" + std::to_string(*e.size) + "\r\n";
        out += "SFN=" + e.sfn + "\r\n";
        if (!e.rp.empty()) out += "RP=" + e.rp + "\r\n";
        out += "\r\n";
    }
    return out;
}

}  // namespace patchlib
