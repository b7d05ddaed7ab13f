#include "library/chunk_container.h"

#include <lzo/lzo1x.h>
#include <zlib.h>

#include <mutex>

#include "platform/files.h"

namespace library {

uint32_t ReadLe32(const char* p) {
    auto b = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void AppendLe32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void ApplyKeyWord(std::string& bytes, uint32_t key) {
    // Byte i of a group meets key byte i in either case, so one loop serves both.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(bytes[i] ^ ((key >> (8 * (i % 4))) & 0xFF));
}

namespace {

bool LzoReady() {
    static const bool ready = lzo_init() == LZO_E_OK;
    return ready;
}

// LZO1X spends at least one input byte per 255 output bytes of a match or literal run,
// so a stated length beyond this cannot come from the stored bytes; refusing it early
// keeps a damaged header from asking for gigabytes.
bool PlausibleUnpackedLength(uint32_t stored, uint32_t unpacked) {
    return uint64_t(unpacked) <= uint64_t(stored) * 256 + 1024;
}

bool DecodeChunk(std::string_view file, size_t& pos, std::string& out) {
    if (file.size() - pos < kChunkHeaderSize) return false;
    const char* h = file.data() + pos;
    if (ReadLe32(h) != kChunkMagic) return false;
    uint32_t stored = ReadLe32(h + 4), unpacked = ReadLe32(h + 8), crc = ReadLe32(h + 12), flags = ReadLe32(h + 16);
    pos += kChunkHeaderSize;
    if (file.size() - pos < stored) return false;
    std::string bytes(file.substr(pos, stored));
    pos += stored;
    if (crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), stored) != crc) return false;
    // The key word is part of each file; the program holds no key of its own.
    ApplyKeyWord(bytes, ReadLe32(file.data() + 78));

    if (flags & kChunkStored) {
        if (unpacked != stored) return false;
        out += bytes;
        return true;
    }
    if (!(flags & kChunkLzo) || !PlausibleUnpackedLength(stored, unpacked) || !LzoReady()) return false;
    size_t base = out.size();
    out.resize(base + unpacked);
    lzo_uint produced = unpacked;
    int rc = lzo1x_decompress_safe(reinterpret_cast<const unsigned char*>(bytes.data()), stored,
                                   reinterpret_cast<unsigned char*>(out.data() + base), &produced, nullptr);
    return rc == LZO_E_OK && produced == unpacked;
}

}  // namespace

bool DecodeChunkContainer(std::string_view file, std::string& out) {
    out.clear();
    if (file.size() < kContainerHeaderSize) return false;
    size_t pos = ReadLe32(file.data() + 70);
    size_t end = ReadLe32(file.data() + 74);
    if (pos >= end) return true;
    if (pos > file.size()) return false;
    while (pos < end) {
        if (!DecodeChunk(file, pos, out)) return false;
    }
    return true;
}

bool DecodeIndexText(std::string_view file, std::string& text) {
    text.clear();
    if (!DecodeChunkContainer(file, text)) {
        text.clear();
        return false;
    }
    text.push_back('\0');
    return true;
}

bool DecodeIndexContainerFile(const std::wstring& containerPath, const std::wstring& textPath) {
    std::string text;
    auto file = platform::ReadWholeFile(containerPath);
    const bool ok = file && DecodeIndexText(*file, text);
    platform::WriteWholeFile(textPath, text);
    return ok;
}

}  // namespace library
