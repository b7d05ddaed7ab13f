#include "cli/record_selection.h"

#include <algorithm>
#include <cwctype>

#include "platform/text.h"

namespace {
bool IsAddress(const std::wstring& text) {
    const std::wstring lower = platform::ToLower(text.substr(0, 8));
    return lower.rfind(L"http://", 0) == 0 || lower.rfind(L"https://", 0) == 0;
}
}  // namespace

PatchFileRefs RecordsNamedBy(const std::string& argument, const PatchFileRefs& among) {
    const std::wstring name = platform::Trim(platform::Utf8ToWide(argument));
    PatchFileRefs found;
    if (name.empty()) return found;
    if (IsAddress(name)) {
        for (PatchFileRecord* record : among)
            if (platform::EqualsNoCase(record->DownURL.Wide(), name)) return {record};
        return found;
    }
    const bool digits = std::all_of(name.begin(), name.end(), [](wchar_t c) { return std::iswdigit(c); });
    const std::wstring kbid = digits ? L"KB" + name : name;
    for (PatchFileRecord* record : among)
        if (record->KB && platform::EqualsNoCase(record->KB->KBID.Wide(), kbid)) found.push_back(record);
    return found;
}

void AppendNew(PatchFileRefs& into, const PatchFileRefs& records) {
    for (PatchFileRecord* record : records)
        if (std::find(into.begin(), into.end(), record) == into.end()) into.push_back(record);
}

RecordsByUrl::RecordsByUrl(const PatchFileList& records) {
    for (const auto& record : records) byUrl_.emplace(platform::ToLower(record->DownURL.Wide()), record.get());
}

PatchFileRecord* RecordsByUrl::Find(const std::wstring& url) const {
    auto it = byUrl_.find(platform::ToLower(platform::Trim(url)));
    return it == byUrl_.end() ? nullptr : it->second;
}
