/*
 * Makes zlib streams, either in one call or piece by piece into a sink. Write and Finish share one
 * loop, and the first failure stays in ok_, so later calls do no work and report false.
 */
#include "zlib_deflate.h"

#include <algorithm>
#include <climits>

namespace patchlib {

std::string DeflateZlib(std::string_view raw, int level) {
    uLongf length = compressBound(static_cast<uLong>(raw.size()));
    std::string out(length, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), level) != Z_OK) {
        // Empty can only mean failure: even empty input gives a stream with header and checksum.
        return {};
    }
    out.resize(length);
    return out;
}

ZlibDeflater::ZlibDeflater(ByteSink sink, int level) : sink_(std::move(sink)), out_(256 * 1024, '\0') {
    ok_ = deflateInit(&zs_, level) == Z_OK;
}

ZlibDeflater::~ZlibDeflater() { deflateEnd(&zs_); }

bool ZlibDeflater::Write(std::string_view raw) {
    while (ok_ && !raw.empty()) {
        // avail_in is a uInt, so a longer view goes in over several rounds.
        const size_t step = std::min<size_t>(raw.size(), UINT_MAX);
        zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
        zs_.avail_in = static_cast<uInt>(step);
        ok_ = Run(Z_NO_FLUSH);
        raw.remove_prefix(step);
    }
    return ok_;
}

bool ZlibDeflater::Finish() {
    if (ok_) ok_ = Run(Z_FINISH);
    return ok_;
}

// Compresses what is pending and hands every full (or, at the end, the last) output block on.
bool ZlibDeflater::Run(int flush) {
    for (;;) {
        zs_.next_out = reinterpret_cast<Bytef*>(out_.data());
        zs_.avail_out = static_cast<uInt>(out_.size());
        const int rc = deflate(&zs_, flush);
        if (rc == Z_STREAM_ERROR) return false;
        const size_t made = out_.size() - zs_.avail_out;
        if (made > 0 && !sink_(std::string_view(out_.data(), made))) return false;
        // A completely filled block may leave output pending inside zlib, so Z_NO_FLUSH goes round
        // again even with the input used up. If nothing was pending, that round gives Z_BUF_ERROR
        // with an untouched block, which counts as done.
        if (flush == Z_FINISH ? rc == Z_STREAM_END : zs_.avail_in == 0 && zs_.avail_out != 0) return true;
        if (rc != Z_OK && rc != Z_BUF_ERROR) return false;
    }
}

}  // namespace patchlib
