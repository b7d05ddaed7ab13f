/*
 * Packs a payload into one string: 70 bytes of NUL-padded title, three 32-bit words (header size
 * at offset 70, end offset at 74, key at 78), then the chunks from offset 82 on.
 * EncodeChunkContainer cuts the payload into pieces, and AppendChunk gives each piece a head of
 * five words followed by its bytes. The end offset is filled in last, once the total length is
 * known.
 */
#include "container_writer.h"

#include <lzo/lzo1x.h>
#include <zlib.h>

#include <vector>

#include "library/chunk_container.h"

namespace patchlib {
namespace {

std::string LzoCompress(std::string_view raw) {
    static const bool ready = lzo_init() == LZO_E_OK;
    if (!ready) return {};
    std::vector<unsigned char> work(LZO1X_999_MEM_COMPRESS);
    // Room for LZO's worst case, input that does not shrink: 65536 raw bytes get 65536 + 4096 + 67
    // = 69699.
    std::string out(raw.size() + raw.size() / 16 + 64 + 3, '\0');
    lzo_uint length = out.size();
    if (lzo1x_999_compress(reinterpret_cast<const unsigned char*>(raw.data()), raw.size(),
                           reinterpret_cast<unsigned char*>(out.data()), &length, work.data()) != LZO_E_OK) {
        return {};
    }
    out.resize(length);
    return out;
}

void AppendChunk(std::string& out, std::string_view raw, uint32_t key, ChunkMode mode) {
    std::string bytes;
    uint32_t flags = library::kChunkStored;
    if (mode != ChunkMode::Stored) {
        std::string packed = LzoCompress(raw);
        // An empty result means the compressor failed, so even Lzo mode then falls back to a
        // stored chunk.
        if (!packed.empty() && (mode == ChunkMode::Lzo || packed.size() < raw.size())) {
            bytes = std::move(packed);
            flags = library::kChunkLzo;
        }
    }
    if (flags == library::kChunkStored) bytes.assign(raw);
    // The key is applied before the checksum is taken, so the CRC covers the bytes as they stand
    // in the container.
    library::ApplyKeyWord(bytes, key);
    library::AppendLe32(out, library::kChunkMagic);
    library::AppendLe32(out, static_cast<uint32_t>(bytes.size()));
    library::AppendLe32(out, static_cast<uint32_t>(raw.size()));
    library::AppendLe32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
                                                          static_cast<uInt>(bytes.size()))));
    library::AppendLe32(out, flags);
    out += bytes;
}

}  // namespace

std::string EncodeChunkContainer(std::string_view payload, const ContainerOptions& options) {
    std::string out = "Patchdesk library index";
    out.resize(70, '\0');
    library::AppendLe32(out, static_cast<uint32_t>(library::kContainerHeaderSize));
    library::AppendLe32(out, 0);  // end offset, known at the end
    library::AppendLe32(out, options.key);
    // A chunk size of 0 puts the whole payload into one chunk.
    size_t step = options.chunkSize ? options.chunkSize : payload.size();
    for (size_t pos = 0; pos < payload.size(); pos += step) {
        AppendChunk(out, payload.substr(pos, step), options.key, options.mode);
    }
    std::string end;
    library::AppendLe32(end, static_cast<uint32_t>(out.size()));
    out.replace(74, 4, end);
    return out;
}

}  // namespace patchlib
