/*
 * Walks the KB folder and, on request, the patch store, and collects the files whose digest or
 * size is wrong. VisitFilesToCheck is the one traversal, so PatchFileNamesToVerify and
 * VerifyPatchFiles select files by the same rules. The names are asked for first, so that their
 * records can be loaded before VerifyPatchFiles looks them up in the install logic's index.
 * FixBadPatchFiles then takes the resulting list, deletes the files and resets download flags
 * through the record pointers stored in it, so those records must still be alive.
 */
#include "download/patch_verify.h"

#include <functional>

#include "download/folder_files.h"
#include "download/nuv_patch_install_logic.h"
#include "download/patch_digest.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "platform/text.h"
#include "shell/log_writer.h"
#include "shell/nuv_global_config.h"

namespace {

constexpr char kTag[] = "PatchVerify::VerifyPatchFiles";

bool Skipped(const std::wstring& name) {
    return name.empty() || name[0] == L'.' || IsPartialDownload(name);
}

// The files a check looks at: each folder with the names of its files to check, KbDir
// first, then the store and its folders below.
using FolderVisit = std::function<void(const platform::Folder& folder, const std::wstring& prefix, BadPatchFile::Place place,
                                       const std::vector<std::wstring>& names)>;

// Hands over a folder's own files before going down into its sub-folders. `prefix` grows with each
// level, "a/" at the first and "a/b/" at the second, so prefix + name is the path below the
// starting folder.
void VisitFolder(const platform::Folder& folder, const std::wstring& prefix, BadPatchFile::Place place, bool recurse,
                 const FolderVisit& visit) {
    std::vector<std::wstring> names;
    for (std::wstring& name : ListPlainFileNames(folder))
        if (!Skipped(name)) names.push_back(std::move(name));
    visit(folder, prefix, place, names);
    if (!recurse) return;
    for (const std::wstring& sub : ListSubFolderNames(folder))
        if (!sub.empty() && sub[0] != L'.') VisitFolder(folder.Sub(sub, false), prefix + sub + L"/", place, true, visit);
}

void VisitFilesToCheck(bool store, const FolderVisit& visit) {
    // KbDir is checked at its top level only, while the store is searched recursively. An empty
    // store path leaves the store out even when `store` is true.
    VisitFolder(OpenKbFolder(false), L"", BadPatchFile::Place::Kb, false, visit);
    if (store && !NuvPatchInstallLogic::PatchStore().empty())
        VisitFolder(platform::Folder::Open(NuvPatchInstallLogic::PatchStore()), L"", BadPatchFile::Place::Store, true, visit);
}

// Holds references only, so it must not outlive the index, the callback and the result it is
// given.
struct Walk {
    FileNameIndex& byName;
    const VerifyProgress& progress;
    PatchVerifyResult& result;

    void Check(const platform::Folder& folder, const std::wstring& prefix, BadPatchFile::Place place,
               const std::vector<std::wstring>& names) {
        int number = 0;
        for (const std::wstring& name : names) {
            // The number also advances for a file that turns out to be gone, while result.checked
            // does not.
            if (progress) progress(prefix + name, ++number, static_cast<int>(names.size()));
            auto size = folder.RegularFileSize(name);
            if (!size) continue;  // gone or replaced meanwhile
            ++result.checked;
            BadPatchFile file;
            file.place = place;
            file.path = prefix + name;
            file.size = *size;
            file.record = byName.Find(name);
            file.expectedDigest = DigestInFileName(name);
            if (!file.expectedDigest.empty()) {
                file.actualDigest = DigestOfFile(folder, name);
                // A file that cannot be read has an empty actual digest and therefore counts as
                // bad.
                file.digestBad = file.actualDigest != file.expectedDigest;
            }
            // The size is judged only when the name has a record with a positive size; otherwise
            // the digest alone decides.
            file.sizeBad = file.record && file.record->Size > 0 && static_cast<uint64_t>(file.record->Size) != *size;
            if (file.digestBad || file.sizeBad) {
                NUV_LOG(kTag, __LINE__, "Bad patch file: %s (digest expected %s, actual %s; size %llu, catalogue %lld)",
                        platform::WideToAnsi(file.path).c_str(), file.expectedDigest.c_str(), file.actualDigest.c_str(),
                        static_cast<unsigned long long>(file.size),
                        static_cast<long long>(file.record ? file.record->Size : 0));
                // The move comes after the log call, which still reads the file's fields.
                result.bad.push_back(std::move(file));
            }
        }
    }
};

// The folder of a bad file: KbDir, or the store's folder that holds it.
platform::Folder FolderOf(const BadPatchFile& file, std::wstring& name) {
    const size_t slash = file.path.rfind(L'/');
    // For "a/b/x.cab" the name is "x.cab" and the folder "a/b"; without a slash the folder is the
    // store itself.
    name = slash == std::wstring::npos ? file.path : file.path.substr(slash + 1);
    if (file.place == BadPatchFile::Place::Kb) return OpenKbFolder(false);
    return platform::Folder::OpenBelow(NuvPatchInstallLogic::PatchStore(),
                                       slash == std::wstring::npos ? L"" : file.path.substr(0, slash), false);
}

}  // namespace

std::vector<std::wstring> PatchFileNamesToVerify(bool store) {
    // These are bare names without their sub-folder, since records are looked up by file name; a
    // name present in two folders appears twice.
    std::vector<std::wstring> all;
    VisitFilesToCheck(store, [&](const platform::Folder&, const std::wstring&, BadPatchFile::Place,
                                 const std::vector<std::wstring>& names) { all.insert(all.end(), names.begin(), names.end()); });
    return all;
}

PatchVerifyResult VerifyPatchFiles(bool store, const VerifyProgress& progress) {
    PatchVerifyResult result;
    Walk walk{NuvPatchInstallLogic::Instance().FileNames(), progress, result};
    VisitFilesToCheck(store, [&](const platform::Folder& folder, const std::wstring& prefix, BadPatchFile::Place place,
                                 const std::vector<std::wstring>& names) { walk.Check(folder, prefix, place, names); });
    return result;
}

int FixBadPatchFiles(std::vector<BadPatchFile>& bad) {
    PatchFileRefs unflag;
    for (BadPatchFile& file : bad) {
        std::wstring name;
        const platform::Folder folder = FolderOf(file, name);
        file.removed = folder.IsOpen() && folder.Remove(name);
        if (file.removed) NUV_LOG(kTag, __LINE__, "Removed: %s", platform::WideToAnsi(file.path).c_str());
        // Only KB files lose their flag, and they lose it whether or not the removal worked; a bad
        // store file leaves its record as it was.
        if (file.place == BadPatchFile::Place::Kb && file.record) unflag.push_back(file.record);
    }
    // With no record to unflag, the database is not touched and the result is 0.
    return unflag.empty() ? 0 : patchdb::ClearDownloadFlag(NuvGlobalConfig::Instance().LocalDbPath(), unflag);
}
