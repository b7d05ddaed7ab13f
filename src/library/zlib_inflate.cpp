#include "library/zlib_inflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "platform/files.h"
#include "platform/text.h"
#include "shell/log_writer.h"

namespace library {

size_t InflateLimit(size_t compressedSize) {
    const size_t byRatio = compressedSize > kInflateCeiling / kInflateRatio ? kInflateCeiling : compressedSize * kInflateRatio;
    return std::min(kInflateCeiling, std::max(kInflateFloor, byRatio));
}

bool InflateZlib(std::string_view compressed, std::string& out, bool* tooLarge) {
    out.clear();
    if (tooLarge) *tooLarge = false;
    if (compressed.size() > UINT_MAX) return false;
    const size_t limit = InflateLimit(compressed.size());
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    zs.avail_in = static_cast<uInt>(compressed.size());
    // Catalogues inflate about tenfold: room for that up front spares copying the text
    // as it grows (pages not written to cost nothing).
    out.reserve(std::min(limit, compressed.size() * 16));
    constexpr size_t kStep = 1024 * 1024;
    int rc = Z_OK;
    while (rc == Z_OK) {
        size_t base = out.size();
        if (base >= limit) {
            if (tooLarge) *tooLarge = true;
            rc = Z_MEM_ERROR;
            break;
        }
        const size_t step = std::min(kStep, limit - base);
        out.resize(base + step);
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + base);
        zs.avail_out = static_cast<uInt>(step);
        rc = inflate(&zs, Z_NO_FLUSH);
        out.resize(base + step - zs.avail_out);
        // No progress with input left means the stream is cut short.
        if (rc == Z_BUF_ERROR || (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0)) rc = Z_DATA_ERROR;
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) out.clear();
    return rc == Z_STREAM_END;
}

bool InflateLogged(std::string_view compressed, std::string& out, const std::wstring& name) {
    bool tooLarge = false;
    if (InflateZlib(compressed, out, &tooLarge)) return true;
    if (tooLarge)
        NUV_LOG("NuvPatchLibraryLogic::UpdateLibraryFiles", __LINE__, "Refused %s: it inflates to more than %llu bytes",
                platform::WideToAnsi(name).c_str(), static_cast<unsigned long long>(InflateLimit(compressed.size())));
    return false;
}

bool InflateFile(const std::wstring& compressedPath, const std::wstring& targetPath) {
    auto compressed = platform::ReadWholeFile(compressedPath);
    std::string text;
    return compressed && InflateLogged(*compressed, text, compressedPath) && platform::WriteWholeFile(targetPath, text);
}

}  // namespace library
