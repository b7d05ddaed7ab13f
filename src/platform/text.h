#pragma once
// Text conversions between the three encodings the program meets:
// wide (std::wstring, one code point per element), ANSI (GBK, code page 936 — the
// database's text, data files, the log) and UTF-8 (XML resources, Qt, file system paths).
// The process locale is never consulted.
#include <string>
#include <string_view>

namespace platform {

// Characters GBK cannot represent become "?", as the Windows conversion does by default.
std::string WideToAnsi(std::wstring_view text);
// Invalid byte sequences become U+FFFD.
std::wstring AnsiToWide(std::string_view text);

std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view text);

std::string AnsiToUtf8(std::string_view text);
std::string Utf8ToAnsi(std::string_view text);

// UTF-16LE bytes (no BOM) to wide and back, for UTF-16 files.
std::wstring Utf16LeToWide(std::string_view bytes);
std::string WideToUtf16Le(std::wstring_view text);

// Whether every byte or character is ASCII, which reads the same in every encoding here.
bool IsAscii(std::string_view text);
bool IsAscii(std::wstring_view text);

// ASCII-only case folding, as the program's name comparisons need.
std::wstring ToLower(std::wstring_view text);
std::string ToLower(std::string_view text);
bool EqualsNoCase(std::wstring_view a, std::wstring_view b);
// Full Unicode lower case, as the user's searches need: full-width Latin, Cyrillic, Greek
// and the rest, whatever the process locale.
wchar_t ToLowerFull(wchar_t c);
std::wstring ToLowerFull(std::wstring_view text);

// Trims spaces and tabs (and CR/LF) at both ends.
std::wstring Trim(std::wstring_view text);
std::string Trim(std::string_view text);

}  // namespace platform
