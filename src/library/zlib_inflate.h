#pragma once
// zlib streams (RFC 1950): the library's compressed file list and data files.
#include <string>
#include <string_view>

namespace library {

// Inflates one complete stream; false when it is damaged or cut short.
bool InflateZlib(std::string_view compressed, std::string& out);

// Inflates a file into another. On failure the target stays as it was, so the copy from
// an earlier run is used again.
bool InflateFile(const std::wstring& compressedPath, const std::wstring& targetPath);

}  // namespace library
