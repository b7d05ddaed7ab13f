#pragma once
// zlib streams (RFC 1950): the library's compressed file list and data files.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class Folder;
}

namespace library {

// What a stream may inflate to. The file list declares how large each data file is: such
// a file may inflate to that size and a margin for the list's rounding, no further.
// Without a declaration (libraries published before lists carried sizes) a stream may
// inflate to at most kInflateRatio times its own size (but always kInflateFloor). Real
// catalogues shrink ten- to twentyfold; a crafted stream can grow a thousandfold. Nothing
// inflates past kInflateCeiling: a data file's header holds 32-bit sizes.
constexpr size_t kInflateRatio = 200;
constexpr size_t kInflateFloor = size_t{1} << 20;
constexpr size_t kInflateCeiling = size_t{4} << 30;
constexpr size_t kDeclaredMarginPercent = 1;
constexpr size_t kDeclaredMarginBytes = size_t{1} << 20;
// Text inflated into memory (the file list) stays below this.
constexpr size_t kInflateInMemoryCeiling = size_t{512} << 20;
size_t InflateLimit(size_t compressedSize);
size_t DeclaredInflateLimit(uint64_t declaredSize);

// Inflates one complete stream into memory; false when it is damaged, cut short, or would
// grow past InflateLimit or kInflateInMemoryCeiling (then *tooLarge is set when given).
bool InflateZlib(std::string_view compressed, std::string& out, bool* tooLarge = nullptr);

// InflateZlib that logs a stream over the limit, naming it by `name`.
bool InflateLogged(std::string_view compressed, std::string& out, const std::wstring& name);

// What an inflated file holds.
struct InflatedFile {
    uint32_t crc = 0;  // CRC-32 of the inflated bytes
    uint64_t size = 0;
};

// Inflates the file `name` of `from` into `toName` of `to` as it reads, a block at a time,
// through a temporary file renamed into place when complete; the CRC-32 is taken on the
// way. The cap is DeclaredInflateLimit of `declaredSize` when given, else InflateLimit of
// the compressed size; a stream over it is logged naming `logName` (and *tooLarge set).
// On failure `toName` stays as it was. Neither file is reached through a link.
std::optional<InflatedFile> InflateInto(const platform::Folder& from, const std::wstring& name,
                                        const platform::Folder& to, const std::wstring& toName,
                                        std::optional<uint64_t> declaredSize, const std::wstring& logName,
                                        bool* tooLarge = nullptr);

// InflateInto between two paths, without a declared size.
bool InflateFile(const std::wstring& compressedPath, const std::wstring& targetPath);

}  // namespace library
