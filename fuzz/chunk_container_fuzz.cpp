// The chunked index container: chunk walking, CRCs, LZO1X unpacking to the stated length.
#include <string>
#include <string_view>

#include "fuzz_file.h"
#include "library/chunk_container.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string out;
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    if (library::DecodeChunkContainer(file, out)) {
        fuzz::Check(size >= library::kContainerHeaderSize, "decoded a file shorter than its header");
    }
    return 0;
}
