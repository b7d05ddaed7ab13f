/*
 * Lists the names in a folder by kind, opens the program's own folders and recognises partial
 * downloads by name. The listing functions share one filter, which keeps the order the folder
 * gives. The openers split a path into a base and the part to be entered below it, and leave both
 * to OpenBelow.
 */
#include "download/folder_files.h"

#include "platform/files.h"
#include "platform/text.h"
#include "shell/nuv_global_config.h"

namespace {

std::vector<std::wstring> NamesOfKind(const platform::Folder& folder, platform::Folder::EntryKind kind) {
    std::vector<std::wstring> names;
    for (platform::Folder::Entry& e : folder.List())
        if (e.kind == kind) names.push_back(std::move(e.name));
    return names;
}

}  // namespace

std::vector<std::wstring> ListPlainFileNames(const std::wstring& dir) {
    return ListPlainFileNames(platform::Folder::Open(platform::WithTrailingSlash(dir)));
}

std::vector<std::wstring> ListPlainFileNames(const platform::Folder& folder) {
    return NamesOfKind(folder, platform::Folder::EntryKind::File);
}

std::vector<std::wstring> ListSubFolderNames(const platform::Folder& folder) {
    return NamesOfKind(folder, platform::Folder::EntryKind::Folder);
}

platform::Folder OpenProgramFolder(const std::wstring& dir, bool create) {
    const std::wstring& base = NuvGlobalConfig::Instance().DataDir();
    // DataDir ends in "/", so a sibling with a longer name does not match: with base "/opt/app/",
    // "/opt/app/KB/" passes on "KB/".
    if (!base.empty() && dir.compare(0, base.size(), base) == 0)
        return platform::Folder::OpenBelow(base, dir.substr(base.size()), create);
    // Not below the program: only its last folder is the program's own.
    std::wstring path = dir;
    while (path.size() > 1 && path.back() == L'/') path.pop_back();
    // The cut is by length, so DirOf's answer must be a literal prefix of path.
    const std::wstring parent = platform::DirOf(path);
    return platform::Folder::OpenBelow(parent, path.substr(parent.size()), create);
}

platform::Folder OpenKbFolder(bool create) { return OpenProgramFolder(NuvGlobalConfig::Instance().KbDir(), create); }

bool IsPartialDownload(const std::wstring& name) {
    // The length test keeps the subtraction from wrapping below zero; a bare ".tmp" has no name
    // before it and does not count.
    return name.size() > 4 && platform::EqualsNoCase(std::wstring_view(name).substr(name.size() - 4), L".tmp");
}
