#include "download/nuv_patch_download_logic.h"

#include <cerrno>

#include "download/folder_files.h"
#include "download/patch_digest.h"
#include "download/patch_file_check.h"
#include "download/nuv_patch_update_callback.h"
#include "download/patch_mirror.h"
#include "download/signature_check.h"
#include "download/safe_name.h"
#include "patchdb/download_flag_writer.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "platform/debug.h"
#include "platform/files.h"
#include "platform/folder.h"
#include "platform/text.h"
#include "shell/log_writer.h"
#include "shell/nuv_global_config.h"
#include "shell/setting_store.h"

namespace {
constexpr char kTagMain[] = "NuvPatchDownloadLogic::DownloadMainHandler";
constexpr char kTagEvent[] = "NuvPatchDownloadLogic::OnDownloadEvent";
constexpr char kTagClear[] = "NuvPatchDownloadLogic::ClearTmpData";
}  // namespace

NuvPatchDownloadLogic& NuvPatchDownloadLogic::Instance() {
    static NuvPatchDownloadLogic logic;
    return logic;
}

void NuvPatchDownloadLogic::RegisterNetOptionsReceiver() {
    SettingStore::Instance().RegisterNetOptionsReceiver([](const std::any& value) {
        if (const NuvNetOptions* options = NetOptionsFrom(value)) Instance().SetNetOptions(*options);
    });
}

NuvPatchDownloadLogic::NuvPatchDownloadLogic() {
    // What the worker uses must outlive the process-wide instance, so it is made first
    // and destroyed after it.
    LogWriter::Instance();
    NuvGlobalConfig::Instance();
    patchdb::PatchList();
    downloader_.callback = this;
}

NuvPatchDownloadLogic::~NuvPatchDownloadLogic() {
    // At exit the window is gone: nobody is left to tell.
    callback_.Set(nullptr);
    std::lock_guard<std::mutex> control(controlLock_);
    StopWorker(false);
    if (worker_.joinable()) worker_.join();
}

void NuvPatchDownloadLogic::AddTask(PatchFileRecord* record, int32_t tag) {
    if (!record || (record->State & kStateDownloaded)) return;
    std::lock_guard<std::mutex> guard(queueLock_);
    queue_.push_back({record, tag});
}

bool NuvPatchDownloadLogic::Running() const {
    std::lock_guard<std::mutex> guard(queueLock_);
    return running_;
}

size_t NuvPatchDownloadLogic::QueueSize() const {
    std::lock_guard<std::mutex> guard(queueLock_);
    return queue_.size();
}

bool NuvPatchDownloadLogic::Start() {
    std::lock_guard<std::mutex> control(controlLock_);
    if (!callback_) return false;
    const auto& config = NuvGlobalConfig::Instance();
    platform::MakeSureDirectoryPathExists(platform::AnsiToWide(platform::WideToAnsi(config.KbDir())));
    {
        std::lock_guard<std::mutex> guard(queueLock_);
        if (running_) return false;
    }
    // The worker of the previous run has marked itself idle and is at most telling the
    // window that it ended.
    if (worker_.joinable()) {
        if (worker_.get_id() == std::this_thread::get_id()) return false;
        worker_.join();
    }
    mirrorPrefix_ = PatchMirrorPrefix();
    {
        std::lock_guard<std::mutex> guard(queueLock_);
        running_ = true;
        stopping_ = false;
    }
    stopRequested_ = false;
    downloader_.ClearCancel();
    try {
        worker_ = std::thread([this] { DownloadMainHandler(); });
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> guard(queueLock_);
        running_ = false;
        return false;
    }
    return true;
}

bool NuvPatchDownloadLogic::Stop() {
    std::lock_guard<std::mutex> control(controlLock_);
    if (worker_.joinable() && worker_.get_id() == std::this_thread::get_id()) return false;
    return StopWorker(true);
}

bool NuvPatchDownloadLogic::StopWorker(bool notify) {
    {
        // Under the step lock the worker is never half-way through flagging a file and
        // removing its task: it has done both, or it notices the stop before the next.
        std::lock_guard<std::mutex> step(stepLock_);
        std::lock_guard<std::mutex> guard(queueLock_);
        if (!running_) return false;
        stopping_ = true;
        stopRequested_ = true;
        downloader_.RequestCancel();
    }
    // The worker may need the step lock once more to flag a file it has finished, so it
    // is waited for outside it.
    if (worker_.joinable()) worker_.join();
    downloader_.CloseOutputFile();
    ClearTmpData();
    {
        std::lock_guard<std::mutex> guard(queueLock_);
        queue_.clear();
        running_ = false;
        stopping_ = false;
    }
    stopRequested_ = false;
    downloader_.ClearCancel();
    if (notify) Notify(kDownloadQueueEnded, &block_, 0);
    return true;
}

void NuvPatchDownloadLogic::DownloadMainHandler() {
    // One connection for the run; each flag is committed before the next file starts. It
    // is closed before the end is told, so whoever hears of it finds the database at rest.
    auto flags = std::make_unique<patchdb::DownloadFlagWriter>(NuvGlobalConfig::Instance().LocalDbPath());
    int flagged = 0;
    for (;;) {
        Task task;
        {
            std::lock_guard<std::mutex> guard(queueLock_);
            if (stopping_) return;  // Stop finishes the run and reports it
            if (queue_.empty()) {
                running_ = false;
                break;
            }
            task = queue_.front();  // stays queued until it is flagged and removed
        }
        netOptions_.ApplyPending(downloader_);
        const bool downloaded = DownloadOne(task);
        int notRecorded = 0;
        {
            std::lock_guard<std::mutex> step(stepLock_);
            if (downloaded) notRecorded = flags->Flag(*task.record);
            std::lock_guard<std::mutex> guard(queueLock_);
            if (!queue_.empty()) queue_.pop_front();
        }
        if (downloaded && notRecorded == 0) platform::KillPoint(("download-flagged-" + std::to_string(++flagged)).c_str());
        // Told outside the step lock, as every other event: the window may call Stop.
        if (notRecorded != 0) OnDownloadEvent(kDownloadNotRecorded, 0, notRecorded);
    }
    flags.reset();
    // Logged first, so the line is there once the window hears of the end.
    NUV_LOG(kTagMain, __LINE__, "End-----------------------------");
    Notify(kDownloadQueueEnded, nullptr, 0);
}

bool NuvPatchDownloadLogic::Fetch(const platform::Folder& kb, const std::wstring& tmpName, const PatchFileRecord& record,
                                  std::string& url) {
    if (downloader_.Download(kb, tmpName, url) != 1) return false;
    const auto size = kb.RegularFileSize(tmpName);
    if (!size) return false;
    const PatchFileCheck check = CheckPatchFile(record, *size, downloader_.FileDigest());
    if (!check.Ok()) {
        LogPatchFileFault(kTagMain, __LINE__, check, record, NuvGlobalConfig::Instance().KbDir() + tmpName);
        switch (check.fault) {
            case PatchFileFault::DigestMismatch: return Drop(kb, tmpName, kDownloadDigestMismatch);
            case PatchFileFault::Empty: return Drop(kb, tmpName, kDownloadBodyIncomplete);
            default: return Drop(kb, tmpName, kDownloadSizeMismatch);
        }
    }
    const std::wstring name = record.FileName();
    const std::string roots = SignatureRoots();
    if (roots.empty() || !IsSignedKind(name)) return true;
    std::string detail;
    if (CheckSignature(kb, tmpName, roots, detail) == SignatureCheck::Valid) return true;
    NUV_LOG(kTagMain, __LINE__, "Signature check failed: %s", detail.c_str());
    return Drop(kb, tmpName, kDownloadSignatureInvalid);
}

bool NuvPatchDownloadLogic::Drop(const platform::Folder& kb, const std::wstring& tmpName, int reason) {
    kb.Remove(tmpName);
    OnDownloadEvent(reason, 0, 0);
    OnDownloadEvent(kDownloadIncomplete, 0, 0);
    return false;
}

bool NuvPatchDownloadLogic::Store(const platform::Folder& kb, const std::wstring& tmpName, const PatchFileRecord& record) {
    const std::wstring name = record.FileName();
    if (kb.Rename(tmpName, name)) return true;
    int error = errno;
    // The destination is not replaced while it can stand for the patch; a file there that
    // cannot (cut short, empty, or not its name's digest) gives way to the checked download.
    const auto there = kb.RegularFileSize(name);
    const bool intact = there && CheckPatchFileIn(kb, name, *there, record).Ok();
    if (there && !intact) {
        if (kb.Replace(tmpName, name)) {
            NUV_LOG(kTagMain, __LINE__, "Replaced a damaged file: %s", platform::WideToAnsi(name).c_str());
            return true;
        }
        error = errno;
    }
    kb.Remove(tmpName);
    NUV_LOG(kTagMain, __LINE__, "rename failed!");
    if (intact) return true;
    // A link, a folder or a bad file of that name is not the patch.
    OnDownloadEvent(kDownloadNotStored, 0, error);
    OnDownloadEvent(kDownloadIncomplete, 0, 0);
    return false;
}

bool NuvPatchDownloadLogic::DownloadOne(const Task& task) {
    const PatchFileRecord& record = *task.record;
    block_.tag = task.tag;
    std::string url = record.DownURL.Ansi();
    const std::wstring fileName = record.FileName();
    // The name comes from the catalogue: it must name a file inside KbDir, nothing else.
    if (!IsSafeFileName(platform::WideToUtf8(fileName))) {
        NUV_LOG(kTagMain, __LINE__, "Unusable file name: %s", url.c_str());
        OnDownloadEvent(kDownloadNameRefused, 0, 0);
        OnDownloadEvent(kDownloadIncomplete, 0, 0);
        return false;
    }
    // KB is entered without following a link, so a link planted in its place cannot send
    // the download elsewhere.
    platform::Folder kb = OpenKbFolder(true);
    if (!kb.IsOpen()) {
        const int error = errno;
        NUV_LOG(kTagMain, __LINE__, "KB folder unusable (a link or not a folder): %s",
                platform::WideToAnsi(NuvGlobalConfig::Instance().KbDir()).c_str());
        OnDownloadEvent(kDownloadNotStored, 0, error);
        OnDownloadEvent(kDownloadIncomplete, 0, 0);
        return false;
    }
    const std::wstring tmpName = fileName + L".tmp";
    downloader_.expectedSize = record.Size;
    // Hashed as it arrives when there is a digest to compare with.
    downloader_.hashBody = !DigestInFileName(fileName).empty();

    NUV_LOG(kTagMain, __LINE__, "Downloading(Out): %s", url.c_str());
    bool fetched = Fetch(kb, tmpName, record, url);
    if (!fetched && !stopRequested_ && downloader_.LastFailureWasCertificate()) {
        // Whoever answered may be an impostor; the mirror would only give it a second try.
        NUV_LOG(kTagMain, __LINE__, "Certificate check failed; the mirror is not tried.");
    } else if (!fetched && !stopRequested_) {
        std::string mirrorUrl;
        switch (MakeMirrorUrl(url, mirrorPrefix_, mirrorUrl)) {
            case MirrorUrlResult::AlreadyMirror:
                NUV_LOG(kTagMain, __LINE__, "No need change retry from ombra.");
                break;
            case MirrorUrlResult::OutOfFormat:
                NUV_LOG(kTagMain, __LINE__, "Url out of format.");
                break;
            case MirrorUrlResult::Ok:
                NUV_LOG(kTagMain, __LINE__, "Download file from Microsoft failed. Retry from ombra.");
                NUV_LOG(kTagMain, __LINE__, "Downloading(In): %s", mirrorUrl.c_str());
                fetched = Fetch(kb, tmpName, record, mirrorUrl);
                break;
        }
    }
    if (!fetched) {
        kb.Remove(tmpName);
        return false;
    }
    return Store(kb, tmpName, record);
}

int NuvPatchDownloadLogic::OnDownloadEvent(int event, uintptr_t wparam, int lparam) {
    block_.wparam = wparam;
    if (event == kDownloadIncomplete) NUV_LOG(kTagEvent, __LINE__, "download failed");
    return Notify(event, &block_, lparam);
}

int NuvPatchDownloadLogic::Notify(int event, DownloadEventBlock* block, int lparam) {
    return callback_.Call(
        [&](INuvPatchUpdateCallback& callback) { return callback.OnDownloadNotify(event, block, lparam); }, 1);
}

void NuvPatchDownloadLogic::ClearTmpData() {
    const std::wstring& dir = NuvGlobalConfig::Instance().KbDir();
    platform::Folder kb = OpenKbFolder(false);
    if (!kb.IsOpen()) return;
    std::vector<std::wstring> names;
    for (std::wstring& name : ListPlainFileNames(kb))
        if (IsPartialDownload(name)) names.push_back(std::move(name));
    for (const std::wstring& name : names) {
        NUV_LOG(kTagClear, __LINE__, "delete tmp file as below");
        NUV_LOG(kTagClear, __LINE__, "%s", platform::WideToAnsi(dir + name).c_str());
        kb.Remove(name);
    }
}
