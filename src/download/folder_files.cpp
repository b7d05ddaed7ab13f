#include "download/folder_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include "platform/files.h"
#include "platform/text.h"

std::vector<std::wstring> ListPlainFileNames(const std::wstring& dir) {
    std::vector<std::wstring> names;
    const std::string folder = platform::PathToNative(platform::WithTrailingSlash(dir));
    DIR* d = opendir(folder.c_str());
    if (!d) return names;
    while (dirent* entry = readdir(d)) {
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat st;
            regular = stat((folder + entry->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
        }
        if (regular) names.push_back(platform::Utf8ToWide(entry->d_name));
    }
    closedir(d);
    return names;
}
