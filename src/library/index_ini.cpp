/*
 * Parses INI text into nested maps in one pass over its lines, carrying a pointer to the current
 * section. ReadIndexIni loads the file and hands its bytes to ParseIndexIni. A parse that fails
 * midway leaves the sections read so far in the output, so use it only after true.
 */
#include "library/index_ini.h"

#include "platform/files.h"
#include "platform/text.h"

namespace library {
namespace {

std::wstring_view TrimSpaces(std::wstring_view s) {
    size_t first = s.find_first_not_of(L' ');
    if (first == std::wstring_view::npos) return {};
    return s.substr(first, s.find_last_not_of(L' ') - first + 1);
}

}  // namespace

bool ParseIndexIni(std::string_view ansiText, IndexIni& out) {
    out.clear();
    // The text ends at a zero byte, as the profile functions read it.
    ansiText = ansiText.substr(0, ansiText.find('\0'));
    if (ansiText.size() <= 2) return false;
    std::wstring text = platform::AnsiToWide(ansiText);
    // CR LF becomes two line ends, and the empty line between them is skipped below.
    for (wchar_t& c : text) {
        if (c == L'\r') c = L'\n';
    }
    // Text before the first '[' is ignored; with no '[' at all the result is true and empty.
    size_t pos = text.find(L'[');
    IndexIniSection* section = nullptr;
    while (pos != std::wstring::npos && pos < text.size()) {
        size_t end = text.find(L'\n', pos);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = platform::Trim(std::wstring_view(text).substr(pos, end - pos));
        pos = end + 1;
        if (line.empty()) continue;
        if (line.front() == L'[' && line.back() == L']' && line.size() >= 2) {
            std::wstring_view name = TrimSpaces(std::wstring_view(line).substr(1, line.size() - 2));
            if (name.empty()) return false;
            // A repeated section name continues the earlier section. Map elements do not move, so
            // the pointer survives later insertions.
            section = &out[platform::ToLower(name)];
            continue;
        }
        // The first '=' splits the line: "a=b=c" gives key "a" and value "b=c".
        size_t eq = line.find(L'=');
        if (eq == std::wstring::npos || !section) return false;
        std::wstring_view key = TrimSpaces(std::wstring_view(line).substr(0, eq));
        if (key.empty()) return false;
        (*section)[platform::ToLower(key)] = std::wstring(TrimSpaces(std::wstring_view(line).substr(eq + 1)));
    }
    return true;
}

bool ReadIndexIni(const std::wstring& path, IndexIni& out) {
    auto bytes = platform::ReadWholeFile(path);
    if (!bytes) {
        out.clear();
        return false;
    }
    return ParseIndexIni(*bytes, out);
}

}  // namespace library
