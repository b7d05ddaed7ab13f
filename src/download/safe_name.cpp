/*
 * Tests names purely as text, without touching the file system; the file name check builds on the
 * path check.
 */
#include "download/safe_name.h"

bool IsSafeRelativePath(std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos) return false;
    if (name[0] == '/' || name[0] == '\\') return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t start = 0;
    // The `<=` admits the empty part after a trailing separator; "a/.." yields "a", then "..", and
    // is refused.
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

bool IsSafeFileName(std::string_view name) {
    return IsSafeRelativePath(name) && name.find_first_of("/\\") == std::string_view::npos && name != ".";
}
