#pragma once
// The chunked container of the library index ("indexfenu.dat"). All numbers are
// little-endian 32-bit:
//   header  0..69 free, 70 first-chunk offset, 74 end offset, 78 key word (82 bytes)
//   chunk   0 magic 0x556E6920 (" inU"), 4 stored length, 8 unpacked length,
//           12 CRC-32 of the stored bytes as they are in the file, 16 flags
//           (bit 0 stored as is, bit 1 LZO1X), 20 the stored bytes
// The stored bytes are the payload XORed with the key word: whole 4-byte groups with the
// word, the 1 to 3 bytes left with its bytes from the lowest up.
#include <cstdint>
#include <string>
#include <string_view>

namespace library {

constexpr size_t kContainerHeaderSize = 82;
constexpr size_t kChunkHeaderSize = 20;
constexpr uint32_t kChunkMagic = 0x556E6920;
constexpr uint32_t kChunkStored = 1;
constexpr uint32_t kChunkLzo = 2;

// XORs the bytes with the key word in place; applying it twice restores them.
void ApplyKeyWord(std::string& bytes, uint32_t key);

// Unpacks a whole container. False for anything short, mis-marked, failing its CRC or
// not unpacking to exactly its stated length; `out` is then unspecified.
bool DecodeChunkContainer(std::string_view file, std::string& out);

// The text file's content for a container: the unpacked text followed by one zero byte,
// or empty when decoding fails (then false).
bool DecodeIndexText(std::string_view file, std::string& text);

// Decodes the container file into the text file: the unpacked text followed by one zero
// byte, or an empty text file when decoding fails. False when decoding failed.
bool DecodeIndexContainerFile(const std::wstring& containerPath, const std::wstring& textPath);

uint32_t ReadLe32(const char* p);
void AppendLe32(std::string& out, uint32_t value);

}  // namespace library
