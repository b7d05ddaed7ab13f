#pragma once
// Writes the chunked index container that the program's library update decodes.
#include <cstdint>
#include <string>
#include <string_view>

namespace patchlib {

enum class ChunkMode {
    Auto,    // LZO1X where it saves space, stored otherwise
    Stored,  // every chunk stored as is
    Lzo,     // every chunk LZO1X-compressed
};

struct ContainerOptions {
    uint32_t key = 0;
    size_t chunkSize = 64 * 1024;
    ChunkMode mode = ChunkMode::Auto;
};

// The whole container for the payload; an empty payload gives a container without chunks.
std::string EncodeChunkContainer(std::string_view payload, const ContainerOptions& options);

}  // namespace patchlib
