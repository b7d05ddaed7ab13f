// ReadCatalogue over catalogue texts: the input is the decoded body, stored as a data file
// so the run goes through the real loader. The text is read whole and cut into parts (of a
// size the first byte chooses); both readings must agree, to the last field.
#include <string>

#include "fuzz_file.h"
#include "library/bk_dat_lib_content.h"
#include "library/catalogue_parts.h"
#include "library/nuv_patch_library_logic.h"
#include "platform/text.h"

namespace {

struct Reading {
    bool read = false;
    std::string records;
};

Reading Read(NuvPatchLibraryLogic& logic, const std::string& file, size_t partBytes) {
    library::SetCataloguePartBytes(partBytes);
    PatchFileList records;
    PatchUrlMap urls;
    Reading r;
    r.read = logic.ReadCatalogue(fuzz::WriteInputFile(reinterpret_cast<const uint8_t*>(file.data()), file.size()), records,
                                 urls);
    fuzz::Check(records.size() == urls.size(), "one record per URL");
    for (const auto& record : records) {
        fuzz::Check(record && record->KB && !record->DownURL.empty(), "records are complete");
        auto it = urls.find(FoldKey(record->DownURL.Ansi()));
        fuzz::Check(it != urls.end() && it->second.record == record.get(), "URL map points at its record");
        const PatchKbRecord& kb = *record->KB;
        for (const std::string* field : {&record->DownURL.Ansi(), &record->OSName.Ansi(), &record->OffiName.Ansi(),
                                         &record->OSSpID.Ansi(), &record->IE.Ansi(), &kb.KBID.Ansi(), &kb.Msid.Ansi(),
                                         &kb.Name.Ansi(), &kb.Pubdate.Ansi(), &kb.Suggestion.Ansi(), &kb.Affects.Ansi(),
                                         &kb.Description.Ansi()})
            r.records += *field + '\x1f';
        r.records += std::to_string(record->Size) + ' ' + std::to_string(record->Category) + ' ' +
                     std::to_string(kb.Severity) + '\n';
    }
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static NuvPatchLibraryLogic logic;
    if (size == 0) return 0;
    const size_t partBytes = 1 + size_t{data[0]} * 4;
    const std::string file = BkDatLibContent::Encode(std::string(reinterpret_cast<const char*>(data + 1), size - 1), 0x5A);
    const Reading whole = Read(logic, file, 0);
    const Reading parts = Read(logic, file, partBytes);
    fuzz::Check(whole.read == parts.read, "read whole and in parts, the text reads or not alike");
    if (whole.read) fuzz::Check(whole.records == parts.records, "read whole and in parts, the records are the same");
    return 0;
}
