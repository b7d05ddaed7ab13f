/*
 * Computes the CRC-32 of a whole file or of a memory buffer by feeding zlib's running checksum
 * piece by piece, so equal bytes give equal values either way.
 */
#include "library/file_crc.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/files.h"

namespace library {

std::optional<uint32_t> FileCrc32(const std::wstring& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(platform::PathToNative(path).c_str(), "rb"),
                                                      &std::fclose);
    if (!f) return std::nullopt;
    std::vector<unsigned char> block(kCrcBlockSize);
    uLong crc = crc32(0, nullptr, 0);
    size_t n = 0;
    while ((n = std::fread(block.data(), 1, block.size(), f.get())) > 0) crc = crc32(crc, block.data(), static_cast<uInt>(n));
    // fread returns 0 both at the end and on an error; unchecked, a failed read would pass off the
    // checksum of the first part.
    if (std::ferror(f.get())) return std::nullopt;
    return static_cast<uint32_t>(crc);
}

uint32_t Crc32(std::string_view bytes) {
    uLong crc = crc32(0, nullptr, 0);
    // zlib takes at most 4 GiB a call.
    for (size_t done = 0; done < bytes.size();) {
        // 2.5 GiB goes in as 1, 1 and 0.5 GiB.
        const size_t n = std::min<size_t>(bytes.size() - done, size_t{1} << 30);
        crc = crc32(crc, reinterpret_cast<const unsigned char*>(bytes.data() + done), static_cast<uInt>(n));
        done += n;
    }
    return static_cast<uint32_t>(crc);
}

}  // namespace library
