// Patchdesk's entry point: the start-up sequence with the window system's steps — the
// application object before any skin table (fonts need it), the skin tables, the main
// window run modally — and the logics' registrations around the window's run.
#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QPointer>

#include "download/nuv_patch_download_logic.h"
#include "download/nuv_patch_install_logic.h"
#include "library/nuv_patch_library_logic.h"
#include "mainwnd/close_signals.h"
#include "mainwnd/virire_main_dlg.h"
#include "patchdb/filter_criteria.h"
#include "platform/data_folder.h"
#include "platform/files.h"
#include "shell/startup.h"
#include "skin/host/bk_post.h"
#include "skin/resource/bk_resource_loader.h"
#include "skin/resource/plugin_paths.h"
#include "skin/resource/skin_reload.h"

namespace {

// The window while it runs: activation requests of later instances are carried out on it.
mainwnd::CVirireMainDlg* g_mainDlg = nullptr;

void SetCallbacks(INuvPatchUpdateCallback* callback) {
    NuvPatchLibraryLogic::Instance().SetCallback(callback);
    NuvPatchInstallLogic::Instance().SetCallback(callback);
    NuvPatchDownloadLogic::Instance().SetCallback(callback);
}

}  // namespace

int main(int argc, char** argv) {
    // Before any thread starts, so that only the window's thread takes the close signals.
    mainwnd::BlockCloseSignals();
    platform::ShareDataWithGroup();
    skin::UseQtFoldersOnly();
    QApplication app(argc, argv);
    skin::UseQtFoldersOnly();
    // The window's close ends the program, not the last window closed: message boxes
    // shown before the window would otherwise end it.
    app.setQuitOnLastWindowClosed(false);

    bool workersRunning = false;
    StartupSeams seams;
    seams.setOemResourceFolder = [](const std::wstring& folder) {
        skin::BkResourceLoader::Instance().SetFirstFolder(platform::WithTrailingSlash(folder));
    };
    seams.loadSkinResources = [] {
        skin::ReloadSkin();
        skin::LoadStringTable();
    };
    seams.onActivationRequest = [&app] {
        skin::PostToWindow(&app, [] {
            if (g_mainDlg) g_mainDlg->Activate();
        });
    };
    seams.runMainWindow = [&workersRunning] {
        patchdb::RegisterFilterSettings();
        NuvPatchInstallLogic::RegisterImportStep();
        NuvPatchLibraryLogic::RegisterNetOptionsReceiver();
        NuvPatchDownloadLogic::RegisterNetOptionsReceiver();
        auto dlg = std::make_unique<mainwnd::CVirireMainDlg>();
        g_mainDlg = dlg.get();
        mainwnd::CloseOnSignals([] {
            if (g_mainDlg) g_mainDlg->Close();
        });
        dlg->RunModal();
        g_mainDlg = nullptr;
        SetCallbacks(nullptr);
        // Workers still running when the window closes (the opening synchronization, a
        // download, a copy into the store) end with the process. One may be inside a
        // callback of the window this moment: the window is left in place for it.
        workersRunning = !dlg->OpeningDone() || NuvPatchDownloadLogic::Instance().Running() ||
                         NuvPatchInstallLogic::Instance().Running();
        if (workersRunning) (void)dlg.release();
    };
    const int code = RunPatchdesk(seams);
    // Nothing may be torn down under a running worker: the process ends here, its log
    // already written out.
    if (workersRunning) std::_Exit(code);
    return code;
}
