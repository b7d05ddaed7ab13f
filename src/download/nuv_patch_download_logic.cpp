#include "download/nuv_patch_download_logic.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "download/folder_files.h"
#include "download/patch_digest.h"
#include "download/patch_file_check.h"
#include "download/nuv_patch_update_callback.h"
#include "download/patch_mirror.h"
#include "download/signature_check.h"
#include "download/transfer_engine.h"
#include "download/transfer_rate.h"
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

// One transfer of the run. Its downloader reports here, and the events go on to the
// window with this transfer's block.
struct NuvPatchDownloadLogic::Slot : INUVDownloadCallBack {
    explicit Slot(NuvPatchDownloadLogic& owner) : logic(owner) {
        downloader.callback = this;
        downloader.viaEngine = true;
    }
    int OnDownloadEvent(int event, uintptr_t wparam, int lparam) override { return logic.Notify(*this, event, wparam, lparam); }

    NuvPatchDownloadLogic& logic;
    VHttpDownload downloader;
    DownloadEventBlock block;
    uint64_t optionsSeen = 0;
    std::unique_lock<std::mutex> gate;  // the start gate, held from taking a task to its first event
    std::thread thread;                 // every slot but the first, which runs on the worker; the worker's
    std::atomic<std::thread::id> runningOn{};  // the thread in SlotLoop, for Stop to tell
    // Under the space lock: the size of the file in transfer, held on KB's disk until its
    // temporary file (roomFor) is complete; 0 when none is held.
    uint64_t roomHeld = 0;
    std::wstring roomFor;
};

NuvPatchDownloadLogic::NuvPatchDownloadLogic() {
    // What the workers use must outlive the process-wide instance, so it is made first
    // and destroyed after it.
    LogWriter::Instance();
    NuvGlobalConfig::Instance();
    patchdb::PatchList();
    TransferEngine::Instance();
    TransferRate::Instance();
    slots_.push_back(std::make_unique<Slot>(*this));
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
    unsorted_ = true;
}

bool NuvPatchDownloadLogic::Running() const {
    std::lock_guard<std::mutex> guard(queueLock_);
    return running_;
}

size_t NuvPatchDownloadLogic::QueueSize() const {
    std::lock_guard<std::mutex> guard(queueLock_);
    return queue_.size() + inFlight_;
}

std::optional<SpaceRefusal> NuvPatchDownloadLogic::SpaceRefused() const {
    std::lock_guard<std::mutex> guard(spaceLock_);
    return spaceRefusal_;
}

bool NuvPatchDownloadLogic::OnRunThread() const {
    const auto self = std::this_thread::get_id();
    if (TransferEngine::Instance().OnDriverThread()) return true;
    if (worker_.joinable() && worker_.get_id() == self) return true;
    for (const auto& slot : slots_)
        if (slot->runningOn.load() == self) return true;
    return false;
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
        if (OnRunThread()) return false;
        worker_.join();
    }
    mirrorPrefix_ = PatchMirrorPrefix();
    slotsInRun_ = std::clamp(netOptions_.Current().maxTransfers, kMinTransfers, kMaxTransfers);
    while (static_cast<int>(slots_.size()) < slotsInRun_) slots_.push_back(std::make_unique<Slot>(*this));
    {
        std::lock_guard<std::mutex> guard(queueLock_);
        running_ = true;
        stopping_ = false;
        activeSlots_ = slotsInRun_;
    }
    stopRequested_ = false;
    for (auto& slot : slots_) slot->downloader.ClearCancel();
    {
        std::lock_guard<std::mutex> guard(spaceLock_);
        spaceRefusal_.reset();
        for (auto& slot : slots_) slot->roomHeld = 0;
    }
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
    if (OnRunThread()) return false;
    return StopWorker(true);
}

bool NuvPatchDownloadLogic::StopWorker(bool notify) {
    {
        // Under the step lock no worker is half-way through flagging a file and removing
        // its task: it has done both, or it notices the stop before the next.
        std::lock_guard<std::mutex> step(stepLock_);
        std::lock_guard<std::mutex> guard(queueLock_);
        if (!running_) return false;
        stopping_ = true;
        stopRequested_ = true;
        for (auto& slot : slots_) slot->downloader.RequestCancel();
    }
    TransferEngine::Instance().Wake();
    // A worker may need the step lock once more to flag a file it has finished, so the
    // workers are waited for outside it.
    if (worker_.joinable()) worker_.join();
    for (auto& slot : slots_) slot->downloader.CloseOutputFile();
    ClearTmpData();
    {
        std::lock_guard<std::mutex> guard(queueLock_);
        queue_.clear();
        inFlight_ = 0;
        running_ = false;
        stopping_ = false;
    }
    stopRequested_ = false;
    for (auto& slot : slots_) slot->downloader.ClearCancel();
    if (notify) Notify(kDownloadQueueEnded, &slots_.front()->block, 0);
    return true;
}

void NuvPatchDownloadLogic::DownloadMainHandler() {
    // One connection for the run, shared by the slots under the step lock; each flag is
    // committed before the slot takes its next file. It is closed before the end is told,
    // so whoever hears of it finds the database at rest.
    auto flags = std::make_unique<patchdb::DownloadFlagWriter>(NuvGlobalConfig::Instance().LocalDbPath());
    flagged_ = 0;
    for (int i = 1; i < slotsInRun_; ++i) {
        Slot& slot = *slots_[static_cast<size_t>(i)];
        slot.thread = std::thread([this, &slot, &flags] { SlotLoop(slot, *flags); });
    }
    SlotLoop(*slots_.front(), *flags);
    for (int i = 1; i < slotsInRun_; ++i) slots_[static_cast<size_t>(i)]->thread.join();
    {
        std::lock_guard<std::mutex> guard(queueLock_);
        if (stopping_) return;  // Stop finishes the run and reports it
    }
    flags.reset();
    // Logged first, so the line is there once the window hears of the end.
    NUV_LOG(kTagMain, __LINE__, "End-----------------------------");
    Notify(kDownloadQueueEnded, nullptr, 0);
}

bool NuvPatchDownloadLogic::TakeTask(Task& task) {
    std::lock_guard<std::mutex> guard(queueLock_);
    if (stopping_) return false;
    if (queue_.empty()) {
        // The last slot to leave ends the run; tasks added from now on need a new Start.
        if (--activeSlots_ == 0) running_ = false;
        return false;
    }
    if (unsorted_) {
        // Requested patches first, then the smaller files (a size the catalogue does not
        // give counts as largest); the catalogue's order within equal keys.
        std::stable_sort(queue_.begin(), queue_.end(), [](const Task& a, const Task& b) {
            auto key = [](const Task& t) {
                const bool requested = t.record->Category & kCategoryRequested;
                const int64_t size = t.record->Size > 0 ? t.record->Size : INT64_MAX;
                return std::pair<int, int64_t>(requested ? 0 : 1, size);
            };
            return key(a) < key(b);
        });
        unsorted_ = false;
    }
    task = queue_.front();
    queue_.pop_front();
    ++inFlight_;  // counted as queued until it is flagged and removed
    return true;
}

void NuvPatchDownloadLogic::SlotLoop(Slot& slot, patchdb::DownloadFlagWriter& flags) {
    slot.runningOn = std::this_thread::get_id();
    struct Leave {
        Slot& slot;
        ~Leave() { slot.runningOn = std::thread::id(); }
    } leave{slot};
    for (;;) {
        Task task;
        slot.gate = std::unique_lock<std::mutex>(startGate_);
        if (!TakeTask(task)) {
            slot.gate.unlock();
            return;
        }
        netOptions_.ApplyNewer(slot.downloader, slot.optionsSeen);
        const bool downloaded = DownloadOne(slot, task);
        if (slot.gate.owns_lock()) slot.gate.unlock();  // a task that raised no event at all
        int notRecorded = 0;
        int flaggedNow = 0;
        {
            std::lock_guard<std::mutex> step(stepLock_);
            if (downloaded) notRecorded = flags.Flag(*task.record);
            if (downloaded && notRecorded == 0) flaggedNow = ++flagged_;
            std::lock_guard<std::mutex> guard(queueLock_);
            if (inFlight_ > 0) --inFlight_;
        }
        if (flaggedNow) platform::KillPoint(("download-flagged-" + std::to_string(flaggedNow)).c_str());
        // Told outside the step lock, as every other event: the window may call Stop.
        if (notRecorded != 0) Notify(slot, kDownloadNotRecorded, 0, notRecorded);
        callback_.Call(
            [&](INuvPatchUpdateCallback& callback) {
                callback.OnDownloadTaskDone(task.tag, downloaded && notRecorded == 0);
                return 0;
            },
            0);
    }
}

bool NuvPatchDownloadLogic::Fetch(Slot& slot, const platform::Folder& kb, const std::wstring& tmpName,
                                  const PatchFileRecord& record, std::string& url) {
    if (slot.downloader.Download(kb, tmpName, url) != 1) return false;
    const auto size = kb.RegularFileSize(tmpName);
    if (!size) return false;
    const PatchFileCheck check = CheckPatchFile(record, *size, slot.downloader.FileDigest());
    if (!check.Ok()) {
        LogPatchFileFault(kTagMain, __LINE__, check, record, NuvGlobalConfig::Instance().KbDir() + tmpName);
        switch (check.fault) {
            case PatchFileFault::DigestMismatch: return Drop(slot, kb, tmpName, kDownloadDigestMismatch);
            case PatchFileFault::Empty: return Drop(slot, kb, tmpName, kDownloadBodyIncomplete);
            default: return Drop(slot, kb, tmpName, kDownloadSizeMismatch);
        }
    }
    const std::wstring name = record.FileName();
    const std::string roots = SignatureRoots();
    if (roots.empty() || !IsSignedKind(name)) return true;
    std::string detail;
    if (CheckSignature(kb, tmpName, roots, detail) == SignatureCheck::Valid) return true;
    NUV_LOG(kTagMain, __LINE__, "Signature check failed: %s", detail.c_str());
    return Drop(slot, kb, tmpName, kDownloadSignatureInvalid);
}

bool NuvPatchDownloadLogic::TakeRoom(Slot& slot, const platform::Folder& kb, const std::wstring& tmpName,
                                     const PatchFileRecord& record) {
    const uint64_t size = record.Size > 0 ? static_cast<uint64_t>(record.Size) : 0;
    std::lock_guard<std::mutex> guard(spaceLock_);
    if (spaceRefusal_) return false;
    // The other transfers' files take their whole size in the end: what their temporary
    // files do not hold yet is spoken for, so files started together do not all count on
    // the same free space.
    uint64_t pending = 0;
    for (const auto& other : slots_) {
        if (other.get() == &slot || other->roomHeld == 0) continue;
        const uint64_t written = kb.RegularFileSize(other->roomFor).value_or(0);
        if (written < other->roomHeld) pending += other->roomHeld - written;
    }
    if (auto shortage = CheckDiskSpace(kb, NuvGlobalConfig::Instance().KbDir(), size, pending)) {
        LogDiskShortage(kTagMain, __LINE__, *shortage);
        spaceRefusal_ = SpaceRefusal{std::move(*shortage), 0};
        return false;
    }
    slot.roomHeld = size;
    slot.roomFor = tmpName;
    return true;
}

void NuvPatchDownloadLogic::ReleaseRoom(Slot& slot) {
    std::lock_guard<std::mutex> guard(spaceLock_);
    slot.roomHeld = 0;
}

bool NuvPatchDownloadLogic::RefuseForSpace(Slot& slot, const PatchFileRecord& record) {
    {
        std::lock_guard<std::mutex> guard(spaceLock_);
        if (spaceRefusal_) ++spaceRefusal_->files;
    }
    NUV_LOG(kTagMain, __LINE__, "Not enough disk space, not downloaded: %s", record.DownURL.Ansi().c_str());
    Notify(slot, kDownloadNoSpace, 0, 0);
    Notify(slot, kDownloadIncomplete, 0, 0);
    return false;
}

bool NuvPatchDownloadLogic::Drop(Slot& slot, const platform::Folder& kb, const std::wstring& tmpName, int reason) {
    kb.Remove(tmpName);
    Notify(slot, reason, 0, 0);
    Notify(slot, kDownloadIncomplete, 0, 0);
    return false;
}

bool NuvPatchDownloadLogic::Store(Slot& slot, const platform::Folder& kb, const std::wstring& tmpName, const PatchFileRecord& record) {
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
    Notify(slot, kDownloadNotStored, 0, error);
    Notify(slot, kDownloadIncomplete, 0, 0);
    return false;
}

bool NuvPatchDownloadLogic::DownloadOne(Slot& slot, const Task& task) {
    const PatchFileRecord& record = *task.record;
    slot.block.tag = task.tag;
    // An earlier file did not fit: the rest of the queue fails with it, without a transfer.
    if (SpaceRefused()) return RefuseForSpace(slot, record);
    std::string url = record.DownURL.Ansi();
    const std::wstring fileName = record.FileName();
    // The name comes from the catalogue: it must name a file inside KbDir, nothing else.
    if (!IsSafeFileName(platform::WideToUtf8(fileName))) {
        NUV_LOG(kTagMain, __LINE__, "Unusable file name: %s", url.c_str());
        Notify(slot, kDownloadNameRefused, 0, 0);
        Notify(slot, kDownloadIncomplete, 0, 0);
        return false;
    }
    // KB is entered without following a link, so a link planted in its place cannot send
    // the download elsewhere.
    platform::Folder kb = OpenKbFolder(true);
    if (!kb.IsOpen()) {
        const int error = errno;
        NUV_LOG(kTagMain, __LINE__, "KB folder unusable (a link or not a folder): %s",
                platform::WideToAnsi(NuvGlobalConfig::Instance().KbDir()).c_str());
        Notify(slot, kDownloadNotStored, 0, error);
        Notify(slot, kDownloadIncomplete, 0, 0);
        return false;
    }
    const std::wstring tmpName = fileName + L".tmp";
    if (!TakeRoom(slot, kb, tmpName, record)) return RefuseForSpace(slot, record);
    slot.downloader.expectedSize = record.Size;
    // Hashed as it arrives when there is a digest to compare with.
    slot.downloader.hashBody = !DigestInFileName(fileName).empty();

    NUV_LOG(kTagMain, __LINE__, "Downloading(Out): %s", url.c_str());
    bool fetched = Fetch(slot, kb, tmpName, record, url);
    if (!fetched && !stopRequested_ && slot.downloader.LastFailureWasCertificate()) {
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
                fetched = Fetch(slot, kb, tmpName, record, mirrorUrl);
                break;
        }
    }
    // Whatever arrived lies on the disk now.
    ReleaseRoom(slot);
    if (!fetched) {
        kb.Remove(tmpName);
        return false;
    }
    return Store(slot, kb, tmpName, record);
}

int NuvPatchDownloadLogic::OnDownloadEvent(int event, uintptr_t wparam, int lparam) {
    return Notify(*slots_.front(), event, wparam, lparam);
}

int NuvPatchDownloadLogic::Notify(Slot& slot, int event, uintptr_t wparam, int lparam) {
    slot.block.wparam = wparam;
    if (event == kDownloadIncomplete) NUV_LOG(kTagEvent, __LINE__, "download failed");
    const int answer = Notify(event, &slot.block, lparam);
    // The next slot may take its task once this one's row has been told of its start.
    if (slot.gate.owns_lock()) slot.gate.unlock();
    return answer;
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
