#pragma once
// INI ("private profile") files with the platform's semantics: sections and keys compare
// without regard to case, keys and values are trimmed, one pair of surrounding quotes is
// removed from a value, results are cut to the caller's buffer (size - 1 characters).
// Files are ANSI (GBK), UTF-16LE with a BOM, or UTF-8 with a BOM; a write keeps the file's
// encoding and every other line byte for byte, and creates the file (ANSI) when missing.
#include <cstddef>
#include <string>
#include <vector>

namespace platform {

std::wstring GetProfileString(const std::wstring& section, const std::wstring& key,
                              const std::wstring& defaultValue, size_t bufferChars,
                              const std::wstring& path);

// A missing key or an empty value gives the default; otherwise the leading decimal
// number of the value (0 when it has none).
int GetProfileInt(const std::wstring& section, const std::wstring& key, int defaultValue,
                  const std::wstring& path);

bool WriteProfileString(const std::wstring& section, const std::wstring& key,
                        const std::wstring& value, const std::wstring& path);

// The section names of the file, in file order (first occurrence of each).
std::vector<std::wstring> GetProfileSectionNames(const std::wstring& path);

}  // namespace platform
