#pragma once
// CRC-32 (zlib's) of an installed library file, read in blocks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace library {

constexpr size_t kCrcBlockSize = 153600;

// nullopt when the file cannot be read.
std::optional<uint32_t> FileCrc32(const std::wstring& path);
// The same for bytes in memory.
uint32_t Crc32(std::string_view bytes);

}  // namespace library
