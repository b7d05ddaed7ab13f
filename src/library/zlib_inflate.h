#pragma once
// zlib streams (RFC 1950): the library's compressed file list and data files.
#include <cstddef>
#include <string>
#include <string_view>

namespace library {

// What a stream may inflate to: at most kInflateRatio times its own size (but always
// kInflateFloor), and never more than kInflateCeiling. Real catalogues shrink about
// tenfold; a crafted stream can grow a thousandfold.
constexpr size_t kInflateRatio = 200;
constexpr size_t kInflateFloor = size_t{1} << 20;
constexpr size_t kInflateCeiling = size_t{512} << 20;
size_t InflateLimit(size_t compressedSize);

// Inflates one complete stream; false when it is damaged, cut short, or would grow past
// InflateLimit (then *tooLarge is set when given).
bool InflateZlib(std::string_view compressed, std::string& out, bool* tooLarge = nullptr);

// InflateZlib that logs a stream over the limit, naming it by `name`.
bool InflateLogged(std::string_view compressed, std::string& out, const std::wstring& name);

// Inflates a file into another. On failure the target stays as it was, so the copy from
// an earlier run is used again. A stream over the limit is logged.
bool InflateFile(const std::wstring& compressedPath, const std::wstring& targetPath);

}  // namespace library
