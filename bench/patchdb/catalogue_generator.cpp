/*
 * Builds repeatable test data: a list of file records in which neighbours share one update record,
 * and a list of URLs to look up in such a list. Both functions seed their own generator with a
 * constant, so neither depends on earlier calls. The catalogue has to exist before the URLs are
 * drawn from it; given an empty one, the second function returns unknown URLs only.
 */
#include "catalogue_generator.h"

#include <cwchar>
#include <random>

#include "platform/text.h"

namespace patchdbbench {
namespace {

const wchar_t* const kSystems[] = {L"WinXP",       L"Win2003",       L"Vista",          L"Win2008,Win2008R2",
                                   L"Win7,Win2008R2", L"Win8,Win2012", L"Win8.1,Win2012R2", L"Win10,Win2016",
                                   L"Win10,Win2019", L"Win11,Win2022"};

// The result has to fit in 511 characters plus the terminator.
std::wstring Format(const wchar_t* format, auto... args) {
    wchar_t text[512];
    std::swprintf(text, std::size(text), format, args...);
    return text;
}

}  // namespace

PatchFileList GenerateCatalogue(size_t fileRecords) {
    std::mt19937 random(20170314);
    PatchFileList list;
    list.reserve(fileRecords);
    std::shared_ptr<PatchKbRecord> kb;
    for (size_t i = 0; i < fileRecords; ++i) {
        // Two neighbours get one number: records 0 and 1 are 2000000, records 2 and 3 are 2000001.
        const unsigned number = 2000000 + static_cast<unsigned>(i / 2);
        if (i % 2 == 0) {
            kb = std::make_shared<PatchKbRecord>();
            kb->KBID = Format(L"KB%u", number);
            kb->Name = Format(L"Windows \u5b89\u5168\u66f4\u65b0\u7a0b\u5e8f (KB%u)", number);  // 安全更新程序
            kb->Pubdate = Format(L"%u-%u-%u", 2008 + random() % 15, 1 + random() % 12, 1 + random() % 28);
            kb->Severity = static_cast<int32_t>(1 + random() % 4);
        }
        auto record = std::make_unique<PatchFileRecord>();
        // An odd i keeps the kb made in the step before, so both files point at the same object.
        // With an odd fileRecords the last update has a single file.
        record->KB = kb;
        // Year and month in the path come from the number, not from Pubdate: 2000000 gives 2008 +
        // 5 = 2013 and 1 + 8 = 09.
        record->DownURL = Format(
            L"http://download.windowsupdate.com/d/msdownload/update/software/secu/%u/%02u/windows-kb%u-%ls_%08x%08x.msu",
            2008 + number % 15, 1 + number % 12, number, i % 2 ? L"x64" : L"x86", random(), random());
        record->OSName = kSystems[random() % std::size(kSystems)];
        record->OSSpID = std::to_wstring(random() % 3);
        if (random() % 5 == 0) {
            record->OffiName = L"Office2010,Office2013";
            record->Category |= kCategoryOffice;
        }
        if (random() % 4 == 0) record->Category |= kCategoryRequested;
        record->Size = static_cast<int64_t>(100000 + random() % 400000000);
        list.push_back(std::move(record));
    }
    return list;
}

std::vector<std::wstring> GenerateRequestedUrls(const PatchFileList& catalogue, size_t count) {
    std::mt19937 random(1453);
    std::vector<std::wstring> urls;
    urls.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        if (i % 2 == 0 && !catalogue.empty()) {
            // Drawn with replacement, so one URL can be requested more than once.
            std::wstring url = catalogue[random() % catalogue.size()]->DownURL;
            if (i % 6 == 0) url = platform::ToLower(url) == url ? url : L"HTTP" + url.substr(4);
            urls.push_back(url);
        } else {
            urls.push_back(Format(L"http://download.windowsupdate.com/c/msdownload/update/software/secu/unknown-%zu.msu", i));
        }
    }
    return urls;
}

}  // namespace patchdbbench
