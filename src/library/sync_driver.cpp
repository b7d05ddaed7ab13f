// The one call that brings the catalogue up to date when the window opens, and the
// logic's shared pieces: status reports, the network probe and the network options.
#include <ctime>
#include <optional>
#include <sstream>

#include "download/nuv_patch_update_callback.h"
#include "download/v_http_download.h"
#include "library/catalogue_document.h"
#include "library/local_library.h"
#include "library/nuv_patch_library_logic.h"
#include "patchdb/database_keeper.h"
#include "patchdb/nuv_global_upgrade.h"
#include "patchdb/patch_queries.h"
#include "platform/text.h"
#include "shell/log_writer.h"
#include "shell/setting_store.h"
#include "shell/nuv_global_config.h"

NuvPatchLibraryLogic& NuvPatchLibraryLogic::Instance() {
    // Built on the first call; C++ runs this initialization once even when several threads arrive
    // together.
    static NuvPatchLibraryLogic logic;
    return logic;
}

NuvPatchLibraryLogic::NuvPatchLibraryLogic() : prober_(std::make_unique<VHttpDownload>()) {}
NuvPatchLibraryLogic::~NuvPatchLibraryLogic() = default;

// The callback receives the address of progress_ itself, so the counters have to be set before
// this call.
void NuvPatchLibraryLogic::Raise(int status) {
    callback_.Call([&](INuvPatchUpdateCallback& callback) { return callback.OnSynchronNotify(status, &progress_); }, 0);
}

SyncProgress NuvPatchLibraryLogic::Progress() {
    // Raise passes progress_ on its own, so the lambda drops its block argument. The result points
    // into this object and must not outlive it.
    return SyncProgress(&progress_, [this](int code, SyncProgressBlock*) { Raise(code); });
}

void NuvPatchLibraryLogic::SetNetOptions(const NuvNetOptions& options) { netOptions_.Store(options); }

void NuvPatchLibraryLogic::RegisterNetOptionsReceiver() {
    SettingStore::Instance().RegisterNetOptionsReceiver([](const std::any& value) {
        // A null result means the value yielded no network options; the present ones then stay in
        // force.
        if (const NuvNetOptions* options = NetOptionsFrom(value)) Instance().SetNetOptions(*options);
    });
}

// Runs the database check, the smart synchronization and the full one in that order. Only a check
// result of 5 stops the run. Later failures let the remaining steps go on and the function still
// returns 0, so the return value alone does not report them.
int NuvPatchLibraryLogic::MainSynchron() {
    constexpr char kTag[] = "NuvPatchLibraryLogic::MainSynchron";
    failure_ = SyncFailure::None;
    Raise(kSynStart);
    if (NuvGlobalUpgrade::CheckDatabase() == 5) {
        failure_ = SyncFailure::Database;
        Raise(kSynDatabaseFailed);
        return 5;
    }
    // Held in an optional so that the keeper can be destroyed before the function ends, ahead of
    // the time stamp and kSynEnd.
    std::optional<patchdb::DatabaseKeeper> keeper(std::in_place, NuvGlobalConfig::Instance().LocalDbPath());
    if (!NuvGlobalConfig::Instance().CenterDatPath().empty()) {
        NUV_LOG(kTag, 1453, "Detected SC environment.");
        Raise(kSynScDetected);
        if (SynchronSmartPatch() != 0) {
            NUV_LOG(kTag, 1459, "synchronize smart patch error.");
        } else {
            NUV_LOG(kTag, 1456, "synchronize smart patch success.");
            Raise(kSynSmartDone);
        }
    } else {
        NUV_LOG(kTag, 1462, "Undetected SC environment.");
    }

    Raise(kSynProbing);
    if (ProbeNetwork()) {
        NUV_LOG(kTag, 1468, "network is alive.");
        if (SynchronFullPatch() != 0) {
            NUV_LOG(kTag, 1481, "synchronize full patch error.");
        } else {
            NUV_LOG(kTag, 1478, "synchronize full patch success.");
            Raise(kSynFullDone);
        }
    } else {
        NUV_LOG(kTag, 1487, "network is unavailble.");
        NoteFailure(SyncFailure::Network);
    }
    keeper.reset();  // the synchronization is over: its log is copied into the database now
    // The time is stored only while failure_ is still None, so a run with a recorded failure
    // leaves the previous time in place.
    if (failure_ == SyncFailure::None)
        patchdb::SetLastSyncTime(NuvGlobalConfig::Instance().LocalDbPath(), static_cast<int64_t>(std::time(nullptr)));
    Raise(kSynEnd);
    NuvGlobalUpgrade::MinorUpgrade();
    return 0;
}

bool NuvPatchLibraryLogic::ProbeNetwork() {
    ReadBaseUrl();
    // A local library has no server to reach, so reading its index within the size limit stands
    // for a live network.
    if (library::IsLocalLibraryUrl(baseUrl_))
        return library::ReadLocalLibraryFile(baseUrl_, baseUrl_ + L"indexfenu.dat", limits_.indexBytes).has_value();
    std::string url = platform::WideToAnsi(baseUrl_ + L"indexfenu.dat");
    // Options given to SetNetOptions wait in netOptions_ and reach the prober here, before it
    // connects.
    netOptions_.ApplyPending(*prober_);
    prober_->timeout = 300;
    prober_->maxSeconds = limits_.probeSeconds;
    prober_->maxBytes = limits_.indexBytes;
    prober_->plainHeaders = false;  // "Connection: close"
    // The downloaded index is thrown away; the probe needs only the result code.
    std::ostringstream scratch;
    int result = prober_->Download(url, scratch);
    // prober_ outlives this call, so the header setting changed for the probe is put back for its
    // next use.
    prober_->plainHeaders = true;
    // -1 (no transfer engine) counts as reachable too: the full synchronization then
    // finds out for itself.
    return result != 0;
}
