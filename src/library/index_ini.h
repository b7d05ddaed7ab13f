#pragma once
// The reader of the library's file list ("index.txt"): an INI text in the ANSI code page,
// read strictly. Section names and keys are lower-cased; sections come out in ascending
// order of their names.
#include <map>
#include <string>
#include <string_view>

namespace library {

using IndexIniSection = std::map<std::wstring, std::wstring>;
using IndexIni = std::map<std::wstring, IndexIniSection>;

// False for 2 bytes or fewer, a section without a name, or a line that is neither a
// section nor "key=value" with a key. A key given twice in a section keeps the later value.
bool ParseIndexIni(std::string_view ansiText, IndexIni& out);
bool ReadIndexIni(const std::wstring& path, IndexIni& out);

}  // namespace library
