#include "publisher.h"

#include "library/bk_dat_lib_content.h"
#include "platform/text.h"

namespace patchlib {

std::string BuildDataFile(const std::string& catalogueXml, unsigned char key) {
    return BkDatLibContent::Encode(catalogueXml, key);
}

std::string CatalogueToAnsi(const std::string& utf8Xml) {
    std::string ansi = platform::Utf8ToAnsi(utf8Xml);
    for (const char* declared : {"encoding=\"UTF-8\"", "encoding=\"utf-8\"", "encoding='UTF-8'", "encoding='utf-8'"})
        if (auto pos = ansi.find(declared); pos != std::string::npos && pos < ansi.find("?>"))
            ansi.replace(pos, std::string(declared).size(), "encoding=\"GBK\"");
    return ansi;
}

bool Publish(const std::vector<CatalogueFile>& files, const LayoutOptions& options, const std::wstring& outDir,
             std::string& error) {
    std::vector<DataFile> data;
    for (const auto& file : files) data.push_back({file.name, BuildDataFile(file.catalogueXml, file.key)});
    return LayOutLibrary(data, options, platform::WideToUtf8(outDir), error);
}

}  // namespace patchlib
