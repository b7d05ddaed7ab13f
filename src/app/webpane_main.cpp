// Webpane: shows the page named in Webpane.ini (in its data folder: beside the program, or
// "webpane/" of an installation's data folder) in its skinned window until the user closes
// it. The exit code is 0 in every case.
#include <QApplication>

#include "platform/data_folder.h"
#include "platform/debug.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "shell/crash_hooks.h"
#include "shell/log_writer.h"
#include "skin/resource/bk_resource_loader.h"
#include "skin/resource/oem_folder.h"
#include "skin/resource/plugin_paths.h"
#include "skin/resource/skin_reload.h"
#include "skin/style/bk_font_pool.h"
#include "viewer/container_profile.h"
#include "viewer/request_file.h"
#include "viewer/v_main_dlg.h"

namespace {

void ChooseResourcesAndFont(const std::wstring& moduleDir) {
    if (auto folder = skin::ChooseOemFolder(moduleDir, L"Webpane"))
        skin::BkResourceLoader::Instance().SetFirstFolder(*folder);
    auto& fonts = skin::BkFontPool::Instance();
    if (fonts.FaceName() == L"微软雅黑" || fonts.FaceName() == L"Microsoft YaHei") return;
    const std::wstring face = platform::GetProfileString(L"oem", L"font", L"", 32, moduleDir + L"oem.ini");
    if (!face.empty()) fonts.SetDefaultFont(face, -12);
}

}  // namespace

int main(int argc, char** argv) {
    platform::OutputDebugLine(L"_tWinMain Start.");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    skin::UseQtFoldersOnly();
    platform::ShareDataWithGroup();
    QApplication app(argc, argv);
    skin::UseQtFoldersOnly();
    const std::wstring moduleDir = platform::ModuleDir();

    InstallDumpMonitorHook();
    ChooseResourcesAndFont(moduleDir);
    skin::ReloadSkin();
    skin::LoadStringTable();
    // Without the "log" folder nothing is logged.
    LogWriter::Instance().Start(viewer::WebpaneDataDir() + L"log/Webpane.log", LogFormat::Webpane());
    {
        viewer::VMainDlg dialog;
        dialog.RunModal();
    }
    viewer::ReleaseContainerProfile();
    LogWriter::Instance().Stop();
    platform::OutputDebugLine(L"_tWinMain End.");
    return 0;
}
