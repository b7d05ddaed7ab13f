#include "download/folder_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/files.h"
#include "platform/text.h"
#include "shell/nuv_global_config.h"

namespace {

// Names of the entries of one kind (DT_REG or DT_DIR, links never), "." and ".." left out.
std::vector<std::wstring> NamesOfKind(DIR* d, unsigned char kind) {
    std::vector<std::wstring> names;
    if (!d) return names;
    while (dirent* entry = readdir(d)) {
        if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
        bool match = entry->d_type == kind;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            match = fstatat(dirfd(d), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                    (kind == DT_REG ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode));
        }
        if (match) names.push_back(platform::Utf8ToWide(entry->d_name));
    }
    closedir(d);
    return names;
}

std::vector<std::wstring> PlainFileNames(DIR* d) { return NamesOfKind(d, DT_REG); }

DIR* OpenListing(const platform::Folder& folder) {
    if (!folder.IsOpen()) return nullptr;
    // fdopendir takes its descriptor over; the folder keeps its own.
    int fd = dup(folder.Fd());
    if (fd < 0) return nullptr;
    DIR* d = fdopendir(fd);
    if (!d) close(fd);
    // The copy shares its position with the folder's own descriptor, which an earlier
    // listing has left at the end.
    else rewinddir(d);
    return d;
}

}  // namespace

std::vector<std::wstring> ListPlainFileNames(const std::wstring& dir) {
    return PlainFileNames(opendir(platform::PathToNative(platform::WithTrailingSlash(dir)).c_str()));
}

std::vector<std::wstring> ListPlainFileNames(const platform::Folder& folder) { return PlainFileNames(OpenListing(folder)); }

std::vector<std::wstring> ListSubFolderNames(const platform::Folder& folder) {
    return NamesOfKind(OpenListing(folder), DT_DIR);
}

platform::Folder OpenProgramFolder(const std::wstring& dir, bool create) {
    const std::wstring& base = NuvGlobalConfig::Instance().ModuleDir();
    if (!base.empty() && dir.compare(0, base.size(), base) == 0)
        return platform::Folder::OpenBelow(base, dir.substr(base.size()), create);
    // Not below the program: only its last folder is the program's own.
    std::wstring path = dir;
    while (path.size() > 1 && path.back() == L'/') path.pop_back();
    const std::wstring parent = platform::DirOf(path);
    return platform::Folder::OpenBelow(parent, path.substr(parent.size()), create);
}

platform::Folder OpenKbFolder(bool create) { return OpenProgramFolder(NuvGlobalConfig::Instance().KbDir(), create); }

bool IsPartialDownload(const std::wstring& name) {
    return name.size() > 4 && platform::EqualsNoCase(std::wstring_view(name).substr(name.size() - 4), L".tmp");
}
