#pragma once
// A library on a carried medium instead of the update server: the library address is
// "file://" followed by the absolute path of the folder that holds "indexfenu.dat" (the
// path as it stands, not percent-encoded). The files are read below that folder only:
// every folder on the way is entered without following links, the file itself is opened
// without following one, and a relative part that climbs out ("..") is refused.
#include <cstdint>
#include <optional>
#include <string>

namespace library {

bool IsLocalLibraryUrl(const std::wstring& url);

// The bytes of `url`, which lies below the library address `base`; nullopt (logged) when
// it lies elsewhere, is no regular file reached without links, or has more than
// `maxBytes` bytes.
std::optional<std::string> ReadLocalLibraryFile(const std::wstring& base, const std::wstring& url, int64_t maxBytes);

}  // namespace library
