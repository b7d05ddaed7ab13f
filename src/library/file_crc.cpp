#include "library/file_crc.h"

#include <zlib.h>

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
    if (std::ferror(f.get())) return std::nullopt;
    return static_cast<uint32_t>(crc);
}

}  // namespace library
