/*
 * Cuts file names out of download addresses, in wide and ANSI form, and lists pointers to records
 * that stay with their owner.
 */
#include "patchdb/patch_record.h"

#include <cstring>

#include "platform/text.h"

std::wstring FileNameFromUrl(std::wstring_view url) {
    size_t slash = url.rfind(L'/');
    if (slash == std::wstring_view::npos) return {};
    return std::wstring(url.substr(slash + 1));
}

std::string_view FileNameFromUrl(std::string_view url) {
    // memrchr: a pass over a million addresses looks for their last "/" a word at a time.
    const auto* slash = static_cast<const char*>(url.empty() ? nullptr : memrchr(url.data(), '/', url.size()));
    if (!slash) return {};
    // The result points into the caller's bytes and lives no longer than they do; a URL ending in
    // "/" gives an empty name.
    return url.substr(static_cast<size_t>(slash - url.data()) + 1);
}

std::wstring PatchFileRecord::FileName() const { return platform::AnsiToWide(FileNameAnsi()); }

std::string_view PatchFileRecord::FileNameAnsi() const { return FileNameFromUrl(std::string_view(DownURL.Ansi())); }

// The pointers hold only while the list keeps owning those records.
PatchFileRefs RecordAddresses(const PatchFileList& records) {
    PatchFileRefs refs;
    refs.reserve(records.size());
    for (const auto& record : records) refs.push_back(record.get());
    return refs;
}
