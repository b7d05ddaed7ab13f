// BkDatLibContent::Load over whole data files: header checks, offsets and lengths that
// disagree with the file's size, the key byte.
#include <cstring>

#include "fuzz_file.h"
#include "library/bk_dat_lib_content.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BkDatLibContent content;
    const bool loaded = BkDatLibContent::Load(fuzz::WriteInputFile(data, size), content);
    if (!loaded) {
        fuzz::Check(content.Body() == nullptr && content.Length() == 0, "failed load leaves no body");
        return 0;
    }
    fuzz::Check(size >= BkDatLibContent::kHeaderSize, "loaded a file shorter than its header");
    fuzz::Check(std::memcmp(content.Header(), data, BkDatLibContent::kHeaderSize) == 0, "header as read");
    fuzz::Check(content.Length() <= size, "body fits in the file");
    if (content.Body()) fuzz::Check(content.Body()[content.Length()] == '\0', "body ends with a zero byte");
    return 0;
}
