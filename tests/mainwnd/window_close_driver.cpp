// window_close_driver RUNS: Patchdesk's start-up sequence with its main window made, run and
// destroyed as the program does, RUNS times in one process. In each run the window ticks
// every row of its not-downloaded list, starts the download and is closed as the download
// ends: on even runs the moment the worker says it has ended (its last events still on their
// way to the window, which is destroyed at once), on odd runs a few milliseconds after the
// start, in the middle of the transfers or just after them. Between runs the files are
// removed and their flags cleared, so that the next window downloads them again.
// Prints "closed N" at the end; the exit status is 0 when every run went as planned.
//
// The window is made and run but not shown: painting would hand image work to Qt's thread
// pools, whose hand-overs inside Qt (not built for the sanitizer) it reports as races of
// their own, and nothing of this test's race is painted.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include <QApplication>
#include <QTimer>

#include "download/nuv_patch_download_logic.h"
#include "download/nuv_patch_install_logic.h"
#include "library/nuv_patch_library_logic.h"
#include "mainwnd/virire_main_dlg.h"
#include "mainwnd/vul_list_ctrl.h"
#include "patchdb/filter_criteria.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "shell/nuv_global_config.h"
#include "shell/startup.h"
#include "skin/resource/plugin_paths.h"
#include "skin/resource/skin_reload.h"

namespace {

using Clock = std::chrono::steady_clock;

class UnshownMainDlg : public mainwnd::CVirireMainDlg {
protected:
    bool OnInitDialog() override {
        const bool done = CVirireMainDlg::OnInitDialog();
        SetShowOnModal(false);
        return done;
    }
};

// The window's not-downloaded list once the opening has filled it.
mainwnd::CVulListCtrl* FilledList(mainwnd::CVirireMainDlg& dlg) {
    if (!dlg.OpeningDone() || !dlg.View()) return nullptr;
    auto* list = static_cast<mainwnd::CVulListCtrl*>(dlg.View()->RealWindow(mainwnd::kIdUndownloadedList));
    return list && !list->isHidden() && list->GetItemCount() > 1 ? list : nullptr;
}

void Click(mainwnd::CVirireMainDlg& dlg, int id) {
    skin::BkNotify nm;
    nm.idFrom = skin::BkViewCtrlId;
    nm.code = skin::BkNotifyClick;
    nm.elementId = id;
    dlg.OnBkNotify(nm);
}

// Drives one run of the window; false (with a line on stderr) when it did not go as planned.
bool RunOnce(int run) {
    std::unique_ptr<mainwnd::CVirireMainDlg> dlg = std::make_unique<UnshownMainDlg>();
    bool ok = true;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        mainwnd::CVulListCtrl* list = FilledList(*dlg);
        if (!list) {
            if (Clock::now() > deadline) {
                std::fprintf(stderr, "run %d: the list was not filled\n", run);
                ok = false;
                dlg->Close();
            }
            return;
        }
        poll.stop();
        list->CheckAll();
        Click(*dlg, mainwnd::kIdStartDownload);
        NuvPatchDownloadLogic& logic = NuvPatchDownloadLogic::Instance();
        if (run % 2 == 0) {
            // The worker clears its running flag before its last events: the window is closed
            // and destroyed while they may still be on their way.
            while (logic.Running() && Clock::now() < deadline) std::this_thread::yield();
            if (logic.Running()) {
                std::fprintf(stderr, "run %d: the download did not end\n", run);
                ok = false;
            }
            dlg->Close();
        } else {
            QTimer::singleShot((run / 2) % 12, &poll, [&] { dlg->Close(); });
        }
    });
    poll.start(5);
    dlg->RunModal();
    // What the program does after its window's run: the workers' receivers are cleared (each
    // waits for a call in flight), and a worker still running keeps the window.
    NuvPatchLibraryLogic::Instance().SetCallback(nullptr);
    NuvPatchInstallLogic::Instance().SetCallback(nullptr);
    NuvPatchDownloadLogic::Instance().SetCallback(nullptr);
    if (!dlg->OpeningDone() || NuvPatchDownloadLogic::Instance().Running() ||
        NuvPatchInstallLogic::Instance().Running()) {
        std::fprintf(stderr, "run %d: a worker still runs after the window closed\n", run);
        (void)dlg.release();
        return false;
    }
    dlg.reset();
    return ok;
}

// The next window downloads the same files again.
void Forget() {
    const std::filesystem::path kb(NuvGlobalConfig::Instance().KbDir());
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(kb, ec)) std::filesystem::remove(entry.path(), ec);
    patchdb::ClearDownloadFlag(NuvGlobalConfig::Instance().LocalDbPath(), RecordAddresses(patchdb::PatchList()));
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 100;
    skin::UseQtFoldersOnly();
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    int closed = 0;
    bool ok = true;
    StartupSeams seams;
    seams.loadSkinResources = [] {
        skin::ReloadSkin();
        skin::LoadStringTable();
    };
    seams.runMainWindow = [&] {
        patchdb::RegisterFilterSettings();
        NuvPatchInstallLogic::RegisterImportStep();
        NuvPatchLibraryLogic::RegisterNetOptionsReceiver();
        NuvPatchDownloadLogic::RegisterNetOptionsReceiver();
        // No management center asks for patches here: the list shows all of them, as the
        // filter dialog's first choice does.
        patchdb::FilterCriteria criteria = patchdb::GetFilterCriteria();
        criteria.FilterScope = 1;
        patchdb::SetFilterCriteria(criteria);
        for (int run = 0; run < runs && ok; ++run) {
            ok = RunOnce(run);
            if (ok) ++closed;
            Forget();
        }
    };
    RunPatchdesk(seams);
    std::printf("closed %d\n", closed);
    return ok ? 0 : 1;
}
