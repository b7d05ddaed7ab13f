// ReadCatalogue over catalogue texts: the input is the decoded body, stored as a data file
// so the run goes through the real loader.
#include <string>

#include "fuzz_file.h"
#include "library/bk_dat_lib_content.h"
#include "library/nuv_patch_library_logic.h"
#include "platform/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static NuvPatchLibraryLogic logic;
    const std::string file =
        BkDatLibContent::Encode(std::string(reinterpret_cast<const char*>(data), size), 0x5A);
    PatchFileList records;
    PatchUrlMap urls;
    logic.ReadCatalogue(fuzz::WriteInputFile(reinterpret_cast<const uint8_t*>(file.data()), file.size()), records,
                        urls);
    fuzz::Check(records.size() == urls.size(), "one record per URL");
    for (const auto& record : records) {
        fuzz::Check(record && record->KB && !record->DownURL.empty(), "records are complete");
        auto it = urls.find(FoldKey(record->DownURL.Ansi()));
        fuzz::Check(it != urls.end() && it->second.record == record.get(), "URL map points at its record");
    }
    return 0;
}
