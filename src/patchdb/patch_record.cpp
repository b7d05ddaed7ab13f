#include "patchdb/patch_record.h"

std::wstring FileNameFromUrl(std::wstring_view url) {
    size_t slash = url.rfind(L'/');
    if (slash == std::wstring_view::npos) return {};
    return std::wstring(url.substr(slash + 1));
}

PatchFileRefs RecordAddresses(const PatchFileList& records) {
    PatchFileRefs refs;
    refs.reserve(records.size());
    for (const auto& record : records) refs.push_back(record.get());
    return refs;
}
