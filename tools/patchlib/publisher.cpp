#include "publisher.h"

#include <zlib.h>

#include "index_writer.h"
#include "library/bk_dat_lib_content.h"
#include "platform/files.h"
#include "platform/text.h"
#include "zlib_deflate.h"

namespace patchlib {

std::string BuildDataFile(const std::string& catalogueXml, unsigned char key) {
    return BkDatLibContent::Encode(catalogueXml, key);
}

namespace {

bool Put(const std::wstring& path, const std::string& bytes, std::string& error) {
    if (!platform::MakeSureDirectoryPathExists(path) || !platform::WriteWholeFile(path, bytes)) {
        error = "cannot write " + platform::WideToUtf8(path);
        return false;
    }
    return true;
}

}  // namespace

bool Publish(const std::vector<CatalogueFile>& files, const PublishOptions& options, const std::wstring& outDir,
             std::string& error) {
    const std::wstring root = platform::WithTrailingSlash(outDir);
    std::vector<ListEntry> entries;
    for (const auto& file : files) {
        const std::string data = BuildDataFile(file.catalogueXml, file.key);
        ListEntry entry;
        entry.section = file.name;
        entry.fn = file.name;
        entry.crc = static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(data.data()),
                                                static_cast<uInt>(data.size())));
        entry.sfn = file.name + ".z";
        entry.rp = options.rp;
        if (!Put(root + L"fenu/" + platform::Utf8ToWide(options.rp + entry.sfn), DeflateZlib(data), error))
            return false;
        entries.push_back(entry);
    }
    return Put(root + platform::Utf8ToWide(options.p0 + options.m0), DeflateZlib(FormatFileList(entries)), error) &&
           Put(root + L"indexfenu.dat",
               EncodeChunkContainer(FormatIndexInfo(options.p0, options.m0), options.container), error);
}

}  // namespace patchlib
