/*
 * Turns what a user types into catalogue records: an argument is classified as a download address
 * or a KB number, then compared without regard to case with the records' DownURL or KBID. A linear
 * scan serves single arguments, a hash map serves long address lists. Results are plain pointers
 * to the caller's records, which must outlive them.
 */
#include "cli/record_selection.h"

#include <algorithm>
#include <cwctype>

#include "platform/text.h"

bool IsWebAddress(std::wstring_view text) {
    const std::wstring lower = platform::ToLower(std::wstring(text.substr(0, 8)));
    return lower.rfind(L"http://", 0) == 0 || lower.rfind(L"https://", 0) == 0;
}

PatchName ParsePatchName(const std::string& argument) {
    PatchName name{platform::Trim(platform::Utf8ToWide(argument)), false};
    if (name.text.empty()) return name;
    name.address = IsWebAddress(name.text);
    // all_of is also true for empty text, so a blank argument must have returned by now or it
    // would become a bare "KB".
    if (!name.address && std::all_of(name.text.begin(), name.text.end(), [](wchar_t c) { return std::iswdigit(c); }))
        name.text = L"KB" + name.text;
    return name;
}

PatchFileRefs RecordsNamedBy(const std::string& argument, const PatchFileRefs& among) {
    const PatchName name = ParsePatchName(argument);
    PatchFileRefs found;
    if (name.text.empty()) return found;
    if (name.address) {
        for (PatchFileRecord* record : among)
            if (platform::EqualsNoCase(record->DownURL.Wide(), name.text)) return {record};
        return found;
    }
    for (PatchFileRecord* record : among)
        if (record->KB && platform::EqualsNoCase(record->KB->KBID.Wide(), name.text)) found.push_back(record);
    return found;
}

void AppendNew(PatchFileRefs& into, const PatchFileRefs& records) {
    for (PatchFileRecord* record : records)
        if (std::find(into.begin(), into.end(), record) == into.end()) into.push_back(record);
}

RecordsByUrl::RecordsByUrl(const PatchFileList& records) {
    // emplace keeps the first record when two addresses differ only in case.
    for (const auto& record : records) byUrl_.emplace(platform::ToLower(record->DownURL.Wide()), record.get());
}

PatchFileRecord* RecordsByUrl::Find(const std::wstring& url) const {
    auto it = byUrl_.find(platform::ToLower(platform::Trim(url)));
    return it == byUrl_.end() ? nullptr : it->second;
}
