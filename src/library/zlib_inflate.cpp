#include "library/zlib_inflate.h"

#include <zlib.h>

#include <climits>

#include "platform/files.h"

namespace library {

bool InflateZlib(std::string_view compressed, std::string& out) {
    out.clear();
    if (compressed.size() > UINT_MAX) return false;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    zs.avail_in = static_cast<uInt>(compressed.size());
    constexpr size_t kStep = 64 * 1024;
    int rc = Z_OK;
    while (rc == Z_OK) {
        size_t base = out.size();
        out.resize(base + kStep);
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + base);
        zs.avail_out = kStep;
        rc = inflate(&zs, Z_NO_FLUSH);
        out.resize(base + kStep - zs.avail_out);
        // No progress with input left means the stream is cut short.
        if (rc == Z_BUF_ERROR || (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0)) rc = Z_DATA_ERROR;
    }
    inflateEnd(&zs);
    return rc == Z_STREAM_END;
}

bool InflateFile(const std::wstring& compressedPath, const std::wstring& targetPath) {
    auto compressed = platform::ReadWholeFile(compressedPath);
    std::string text;
    if (!compressed || !InflateZlib(*compressed, text)) return false;
    return platform::WriteWholeFile(targetPath, text);
}

}  // namespace library
