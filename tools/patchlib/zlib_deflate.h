#pragma once
// zlib streams (RFC 1950) for the file list and the data files on the server.
#include <string>
#include <string_view>

namespace patchlib {

std::string DeflateZlib(std::string_view raw, int level = 9);

}  // namespace patchlib
