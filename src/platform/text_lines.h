#pragma once
// A text file as lines, for the line-oriented setting files (INI files, the registry file).
// Lines that are not changed are written back byte for byte, in the file's own encoding.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class TextEncoding { Ansi, Utf16Le, Utf8 };

struct TextLine {
    std::wstring text;  // decoded, without its line end
    std::string raw;    // the original bytes with the line end; empty for new or changed lines
};

struct TextLines {
    TextEncoding encoding = TextEncoding::Ansi;
    bool bom = false;  // written back as read
    std::vector<TextLine> lines;
};

// Setting files are small: a larger file is refused rather than read into memory.
constexpr uint64_t kMaxSettingFileBytes = 1 << 20;

// A BOM decides the encoding (UTF-16LE or UTF-8); without one the file is `plain`. nullopt
// when the file cannot be read; errno is ENOENT when there is none (see ReadWholeFile).
std::optional<TextLines> LoadTextLines(const std::wstring& path, TextEncoding plain);
// New and changed lines end with CR LF.
bool SaveTextLines(const TextLines& file, const std::wstring& path);

}  // namespace platform
