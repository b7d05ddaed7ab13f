#include "download/nuv_patch_install_logic.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <unordered_set>

#include "download/folder_files.h"
#include "download/patch_digest.h"
#include "download/nuv_patch_update_callback.h"
#include "download/safe_name.h"
#include "patchdb/nuv_global_upgrade.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "platform/debug.h"
#include "platform/files.h"
#include "platform/folder.h"
#include "platform/sha1_digest.h"
#include "platform/text.h"
#include "shell/log_writer.h"
#include "shell/nuv_global_config.h"

namespace {
constexpr char kTagImport[] = "NuvPatchInstallLogic::ImportPatch";
constexpr char kTagStart[] = "NuvPatchInstallLogic::StartInstall";
constexpr char kTagInstall[] = "NuvPatchInstallLogic::InstallMainHandler";
constexpr uint32_t kPlaceBits = kStateInKbDirNotInStore | kStateInStore | kStateInKbDirNoStore;
// What InstallOne answers for a file the store has no room for: raised as code 2, and the
// record is not marked as in the store, since nothing was copied.
constexpr int kInstallNoRoom = -1;

// Where the file of a record lies: at most one of bits 2, 4 and 8, the others kept.
void SetPlace(PatchFileRecord& record, uint32_t bit) {
    uint32_t state = record.State.load();
    while (!record.State.compare_exchange_weak(state, (state & ~kPlaceBits) | bit)) {}
}

// The same file on disk (the folder may be named through another path or a link); a link
// in place of either file is not that file.
bool SameFile(const platform::Folder& a, const std::wstring& nameA, const platform::Folder& b, const std::wstring& nameB) {
    struct stat sa, sb;
    return fstatat(a.Fd(), platform::PathToNative(nameA).c_str(), &sa, AT_SYMLINK_NOFOLLOW) == 0 &&
           fstatat(b.Fd(), platform::PathToNative(nameB).c_str(), &sb, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(sa.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The name under which a file is copied into the store until it is complete: hidden, so
// the store walk and the web server pass it by.
std::wstring StoreTempName(const std::wstring& name) { return L"." + name + L".part"; }

// The name under which an import copies a file into KB until it is complete and checked:
// hidden, so the collection, the import and the check pass it by, and partial, so the
// clean-up of partial downloads removes what a killed import left.
std::wstring ImportTempName(const std::wstring& name) { return L"." + name + L".tmp"; }

std::string Ansi(const std::wstring& text) { return platform::WideToAnsi(text); }

// Copies `fromName` to the new file `toName`, hashing the copy as it is written when the
// patch's name carries a digest. `actual` is that digest (empty when none is expected).
bool CopyHashed(const platform::Folder& from, const std::wstring& fromName, const platform::Folder& to,
                const std::wstring& toName, const std::wstring& patchName, std::string& actual) {
    actual.clear();
    if (DigestInFileName(patchName).empty()) return to.CopyFrom(from, fromName, toName);
    platform::Sha1Digest digest;
    if (!to.CopyFrom(from, fromName, toName, [&digest](const char* data, size_t size) { digest.Update(data, size); }))
        return false;
    actual = digest.Hex();
    return true;
}

void LogCopyError(const std::wstring& source, const std::wstring& dest) {
    NUV_LOG(kTagImport, __LINE__, "copy file error");
    NUV_LOG(kTagImport, __LINE__, "source file: %s", Ansi(source).c_str());
    NUV_LOG(kTagImport, __LINE__, "destinct file: %s", Ansi(dest).c_str());
}
}  // namespace

NuvPatchInstallLogic& NuvPatchInstallLogic::Instance() {
    static NuvPatchInstallLogic logic;
    return logic;
}

NuvPatchInstallLogic::NuvPatchInstallLogic() {
    // Made before the instance, so destroyed after it.
    LogWriter::Instance();
    NuvGlobalConfig::Instance();
    patchdb::PatchList();
}

NuvPatchInstallLogic::~NuvPatchInstallLogic() {
    callback_.Set(nullptr);
    std::lock_guard<std::mutex> control(controlLock_);
    {
        std::lock_guard<std::mutex> guard(installLock_);
        stopping_ = true;
    }
    if (worker_.joinable()) worker_.join();
}

std::wstring NuvPatchInstallLogic::PatchStore() {
    const std::wstring& store = NuvGlobalConfig::Instance().LocalKbDir();
    return !store.empty() && store[0] == L'/' ? store : std::wstring();
}

void NuvPatchInstallLogic::RegisterImportStep() {
    NuvGlobalUpgrade::SetImportStep([](const std::wstring& folder) { Instance().ImportPatch(folder); });
}

void NuvPatchInstallLogic::Raise(int code) {
    callback_.Call([&](INuvPatchUpdateCallback& callback) { return callback.OnInstallNotify(code, &block_); }, 0);
}

void NuvPatchInstallLogic::Refuse(int code, const PatchFileCheck& check) {
    block_.refusal = &check;
    Raise(code);
    block_.refusal = nullptr;
}

void NuvPatchInstallLogic::ImportPatch(const std::wstring& folder) {
    const auto& config = NuvGlobalConfig::Instance();
    Raise(kImportStarted);
    platform::MakeSureDirectoryPathExists(platform::AnsiToWide(Ansi(config.KbDir())));
    Raise(kImportKbDirReady);

    const std::wstring dir = platform::WithTrailingSlash(folder);
    const platform::Folder from = platform::Folder::Open(dir);
    const platform::Folder kb = OpenKbFolder(false);
    PatchFileRefs imported;
    std::unordered_set<PatchFileRecord*> counted;
    refusedImports_.clear();
    std::vector<std::pair<std::wstring, PatchFileRecord*>> candidates;
    for (std::wstring& name : ListPlainFileNames(dir)) {
        if (name.empty() || name[0] == L'.') continue;
        if (PatchFileRecord* record = fileNames_.Find(name)) candidates.emplace_back(std::move(name), record);
    }
    block_.total = static_cast<int32_t>(candidates.size());
    for (size_t i = 0; i < candidates.size() && !StopRequested(); ++i) {
        block_.value = static_cast<int32_t>(i);
        Raise(kImportProgress);
        const auto& [name, record] = candidates[i];
        if (ImportOne(from, name, kb, dir, *record) && counted.insert(record).second) imported.push_back(record);
    }
    Raise(kImportFlagging);
    patchdb::SetDownloadFlag(config.LocalDbPath(), imported);
    block_.value = static_cast<int32_t>(imported.size());
    NUV_LOG(kTagImport, __LINE__, "import %d patch(es)", block_.value);
    Raise(kImportEnded);
}

bool NuvPatchInstallLogic::ImportOne(const platform::Folder& from, const std::wstring& name, const platform::Folder& kb,
                                     const std::wstring& dir, const PatchFileRecord& record) {
    const std::wstring fileName = record.FileName();
    if (!IsSafeFileName(platform::WideToUtf8(fileName)) || !from.IsOpen() || !kb.IsOpen()) return false;
    const std::wstring source = dir + name;
    const std::wstring dest = NuvGlobalConfig::Instance().KbDir() + fileName;
    const auto there = kb.RegularFileSize(fileName);
    PatchFileCheck check;
    bool ok = false;
    if (SameFile(from, name, kb, fileName)) {
        // The file in KB itself: a bad one stays for the user to look at, but does not count.
        check = CheckPatchFileIn(kb, fileName, there.value_or(0), record);
        ok = check.Ok();
    } else if (there && CheckPatchFileIn(kb, fileName, *there, record).Ok()) {
        LogCopyError(source, dest);  // a good file of that name is never overwritten
    } else {
        // Copied under a temporary name and checked there: a kill or a failure half-way
        // never leaves part of a file under the patch's name. A bad file of that name (the
        // remains of such a copy) gives way to the checked one.
        const std::wstring temp = ImportTempName(fileName);
        std::string actual;
        if (!kb.Remove(temp) || !CopyHashed(from, name, kb, temp, fileName, actual)) {
            LogCopyError(source, dest);
            kb.Remove(temp);
            return false;
        }
        check = CheckPatchFile(record, kb.RegularFileSize(temp).value_or(0), actual);
        if (check.Ok()) {
            platform::KillPoint("import-copied");
            ok = there ? kb.Replace(temp, fileName) : kb.Rename(temp, fileName);
            if (!ok) LogCopyError(source, dest);
            else if (there) NUV_LOG(kTagImport, __LINE__, "Replaced a damaged file: %s", Ansi(dest).c_str());
        }
        if (!ok) kb.Remove(temp);
    }
    if (!check.Ok()) {
        LogPatchFileFault(kTagImport, __LINE__, check, record, source);
        refusedImports_.push_back({name, check});
        block_.value = static_cast<int32_t>(refusedImports_.size() - 1);
        Refuse(kImportFileRefused, refusedImports_.back().check);
    }
    return ok;
}

void NuvPatchInstallLogic::CollectDownloaded() {
    kbList_.clear();
    kbSizes_.clear();
    const platform::Folder kb = OpenKbFolder(false);
    const uint32_t place = PatchStore().empty() ? kStateInKbDirNoStore : kStateInKbDirNotInStore;
    for (const std::wstring& name : ListPlainFileNames(kb)) {
        if (name.empty() || name[0] == L'.') continue;
        PatchFileRecord* record = fileNames_.Find(name);
        if (!record) continue;
        SetPlace(*record, place);
        kbList_.push_back(record);
        if (auto size = kb.RegularFileSize(name)) kbSizes_.emplace(record, *size);
    }
}

const PatchFileRefs& NuvPatchInstallLogic::GetInstallList() {
    CollectDownloaded();
    const std::wstring store = PatchStore();
    storeNames_.clear();
    // A file of the store counts only with the size of the file in KB: a copy cut short
    // by an interrupted install is not the patch.
    std::unordered_map<std::wstring, std::vector<uint64_t>> inStore;
    if (!store.empty()) {
        for (auto& file : platform::ListFilesRecursive(store)) {
            inStore[platform::ToLower(file.name)].push_back(file.size);
            storeNames_.push_back(std::move(file.name));
        }
    }
    installList_.clear();
    for (PatchFileRecord* record : kbList_) {
        auto found = inStore.find(platform::ToLower(record->FileName()));
        auto size = kbSizes_.find(record);
        if (found != inStore.end() && size != kbSizes_.end() &&
            std::count(found->second.begin(), found->second.end(), size->second))
            SetPlace(*record, kStateInStore);
        installList_.push_back(record);
    }
    return installList_;
}

void NuvPatchInstallLogic::AddTask(PatchFileRecord* record, int32_t tag) {
    if (!record) return;
    std::lock_guard<std::mutex> guard(installLock_);
    queue_.push_back({record, tag, {}});
}

bool NuvPatchInstallLogic::Running() const {
    std::lock_guard<std::mutex> guard(installLock_);
    return running_;
}

bool NuvPatchInstallLogic::StartInstall() {
    std::lock_guard<std::mutex> control(controlLock_);
    // Tasks that cannot run are dropped (unless a worker runs, whose queue they joined): a
    // later import must not run them for rows that have changed meanwhile.
    auto refuse = [this] {
        std::lock_guard<std::mutex> guard(installLock_);
        if (!running_) queue_.clear();
        return false;
    };
    if (!callback_) return refuse();
    const std::wstring store = PatchStore();
    if (store.empty()) {
        NUV_LOG(kTagStart, __LINE__, "not us environment!");
        return refuse();
    }
    platform::MakeSureDirectoryPathExists(platform::AnsiToWide(Ansi(store)));
    {
        std::lock_guard<std::mutex> guard(installLock_);
        if (running_) return false;
    }
    return StartWorker();
}

bool NuvPatchInstallLogic::StartImport(const std::wstring& folder) {
    std::lock_guard<std::mutex> control(controlLock_);
    if (!callback_ || folder.empty()) return false;
    {
        std::lock_guard<std::mutex> guard(installLock_);
        queue_.push_back({nullptr, 0, folder});
        // A running worker takes it after what is queued before it.
        if (running_) return true;
    }
    if (StartWorker()) return true;
    std::lock_guard<std::mutex> guard(installLock_);
    queue_.pop_back();
    return false;
}

bool NuvPatchInstallLogic::Stop() {
    std::lock_guard<std::mutex> control(controlLock_);
    {
        std::lock_guard<std::mutex> guard(installLock_);
        if (!running_) return false;
        stopping_ = true;
    }
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
    std::lock_guard<std::mutex> guard(installLock_);
    queue_.clear();
    stopping_ = false;
    return true;
}

std::optional<SpaceRefusal> NuvPatchInstallLogic::SpaceRefused() const {
    std::lock_guard<std::mutex> guard(installLock_);
    return spaceRefusal_;
}

bool NuvPatchInstallLogic::StopRequested() const {
    std::lock_guard<std::mutex> guard(installLock_);
    return stopping_;
}

bool NuvPatchInstallLogic::StartWorker() {
    if (worker_.joinable()) {
        if (worker_.get_id() == std::this_thread::get_id()) return false;
        worker_.join();
    }
    {
        std::lock_guard<std::mutex> guard(installLock_);
        running_ = true;
        spaceRefusal_.reset();
    }
    try {
        worker_ = std::thread([this] { InstallMainHandler(); });
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> guard(installLock_);
        running_ = false;
        return false;
    }
    return true;
}

void NuvPatchInstallLogic::InstallMainHandler() {
    for (;;) {
        Task task;
        {
            std::lock_guard<std::mutex> guard(installLock_);
            if (stopping_ || queue_.empty()) {
                running_ = false;
                break;
            }
            task = queue_.front();
        }
        if (!task.importFolder.empty()) {
            ImportPatch(task.importFolder);
            std::lock_guard<std::mutex> guard(installLock_);
            if (!queue_.empty()) queue_.pop_front();
            continue;
        }
        block_.value = task.tag;
        // Once a file had no room, the rest of the queue is not copied either.
        const bool roomLeft = !SpaceRefused();
        if (roomLeft) Raise(kInstallFileStarted);
        const int code = roomLeft ? InstallOne(task) : RefuseForSpace(*task.record);
        Raise(code == kInstallNoRoom ? kInstallFileFailed : code);
        // One atomic update: the window reads the State word while the worker writes it.
        if (code != kInstallNoRoom) task.record->State.fetch_or(kStateInStore);
        std::lock_guard<std::mutex> guard(installLock_);
        if (!queue_.empty()) queue_.pop_front();
    }
    Raise(kInstallEnded);
}

int NuvPatchInstallLogic::RefuseForSpace(const PatchFileRecord& record) {
    {
        std::lock_guard<std::mutex> guard(installLock_);
        if (spaceRefusal_) ++spaceRefusal_->files;
    }
    NUV_LOG(kTagInstall, __LINE__, "Not enough disk space, not copied: %s", Ansi(record.FileName()).c_str());
    PatchFileCheck check;
    check.fault = PatchFileFault::NoSpace;
    Refuse(kInstallFileRefused, check);
    return kInstallNoRoom;
}

int NuvPatchInstallLogic::InstallOne(const Task& task) {
    const auto& config = NuvGlobalConfig::Instance();
    const std::wstring name = task.record->FileName();
    if (!IsSafeFileName(platform::WideToUtf8(name))) {
        NUV_LOG(kTagInstall, __LINE__, "Unusable file name: %s", task.record->DownURL.Ansi().c_str());
        return kInstallFileFailed;
    }
    const std::wstring store = PatchStore();
    if (store.empty()) return kInstallFileFailed;
    const std::wstring source = config.KbDir() + name;
    const platform::Folder kb = OpenKbFolder(false);
    const platform::Folder to = platform::Folder::Open(store);
    const auto size = kb.IsOpen() ? kb.RegularFileSize(name) : std::nullopt;
    if (!size) {
        NUV_LOG(kTagInstall, __LINE__, "CopyFileW File not Exist %s", Ansi(source).c_str());
        return kInstallFileFailed;
    }
    // Nothing that cannot be the patch goes into the store, whatever the store holds.
    if (const PatchFileCheck check = CheckPatchSize(*task.record, *size); !check.Ok()) {
        LogPatchFileFault(kTagInstall, __LINE__, check, *task.record, source);
        Refuse(kInstallFileRefused, check);
        return kInstallFileFailed;
    }
    if (!to.IsOpen() || to.RegularFileSize(name) == size) return kInstallFileFailed;
    // The store's disk is the center's: a copy never takes its last room.
    if (auto shortage = CheckDiskSpace(to, store, *size)) {
        LogDiskShortage(kTagInstall, __LINE__, *shortage);
        {
            std::lock_guard<std::mutex> guard(installLock_);
            spaceRefusal_ = SpaceRefusal{std::move(*shortage), 0};
        }
        return RefuseForSpace(*task.record);
    }
    // Copied under a temporary name and renamed when complete, so an interrupted copy
    // never stands in the store under the patch's name.
    const std::wstring temp = StoreTempName(name);
    std::string actual;
    if (!to.Remove(temp) || !CopyHashed(kb, name, to, temp, name, actual)) {
        const int error = errno;
        NUV_LOG(kTagInstall, __LINE__, "copy into the store failed (%d): %s", error, Ansi(store + name).c_str());
        to.Remove(temp);
        return kInstallFileFailed;
    }
    // The copy is checked as it was written, before it takes the patch's name in the store.
    if (const PatchFileCheck check = CheckPatchFile(*task.record, to.RegularFileSize(temp).value_or(0), actual); !check.Ok()) {
        LogPatchFileFault(kTagInstall, __LINE__, check, *task.record, source);
        to.Remove(temp);
        Refuse(kInstallFileRefused, check);
        return kInstallFileFailed;
    }
    if (!to.Rename(temp, name)) {
        // Only a file of another size (the remains of an interrupted copy) is replaced.
        const auto there = to.RegularFileSize(name);
        if (!there || *there == *size || !to.Replace(temp, name)) {
            to.Remove(temp);
            return kInstallFileFailed;
        }
        NUV_LOG(kTagInstall, __LINE__, "replaced an incomplete copy: %s", Ansi(store + name).c_str());
    }
    if (config.PatchSaveFlag() == 0 && !kb.Remove(name)) {
        NUV_LOG(kTagInstall, __LINE__, "delete file error.");
        NUV_LOG(kTagInstall, __LINE__, "File:%s", Ansi(source).c_str());
    }
    return kInstallFileCopied;
}
