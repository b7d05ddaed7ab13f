// Inflation of the compressed file list and data files: damaged and cut-short streams,
// streams with bytes after their end.
#include <zlib.h>

#include <string>
#include <string_view>

#include "fuzz_file.h"
#include "library/zlib_inflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string out;
    const bool inflated = library::InflateZlib(std::string_view(reinterpret_cast<const char*>(data), size), out);
    if (inflated) {
        // zlib's own one-shot call must agree on every stream the reader accepts.
        std::string again(out.size() + 1, '\0');
        uLongf length = again.size();
        const int rc = uncompress(reinterpret_cast<Bytef*>(again.data()), &length, data, size);
        fuzz::Check(rc == Z_OK && length == out.size() && again.compare(0, length, out) == 0,
                    "inflated text matches zlib's");
    }
    return 0;
}
