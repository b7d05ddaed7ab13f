#include "zlib_deflate.h"

#include <zlib.h>

namespace patchlib {

std::string DeflateZlib(std::string_view raw, int level) {
    uLongf length = compressBound(static_cast<uLong>(raw.size()));
    std::string out(length, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), level) != Z_OK) {
        return {};
    }
    out.resize(length);
    return out;
}

}  // namespace patchlib
