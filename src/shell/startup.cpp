/*
 * Runs the program from start to end: log, dump hooks, resources, the single-instance check, the
 * main window and the closing log line. The window-system steps are callbacks from the caller, and
 * an empty resource or window callback is skipped. A second instance asks the first to come
 * forward and leaves before the main window step.
 */
#include "shell/startup.h"

#include "platform/data_folder.h"
#include "platform/debug.h"
#include "platform/files.h"
#include "platform/single_instance.h"
#include "shell/crash_hooks.h"
#include "shell/log_writer.h"
#include "shell/oem_folder.h"

namespace {
constexpr char kBeginLine[] = "==================================begin========================================";
constexpr char kEndLine[] = "==================================end========================================";
}  // namespace

int RunPatchdesk(const StartupSeams& seams) {
    platform::OutputDebugLine(L"_tWinMain Start.");
    const std::wstring moduleDir = platform::ModuleDir();
    if (moduleDir.empty()) return 0;

    // A log that cannot start only means the program runs without one.
    LogWriter::Instance().Start(platform::DataDir() + L"Patchdesk.log");
    NUV_LOG("wWinMain", 120, "%s", kBeginLine);

    InstallDumpHook();
    InstallDumpMonitorHook();

    // The folder has to be handed over before loadSkinResources runs, because it is to be searched
    // ahead of the built-in resources.
    if (auto folder = ChooseOemResourceFolder(moduleDir, moduleDir + L"oem.ini"))
        if (seams.setOemResourceFolder) seams.setOemResourceFolder(*folder);
    if (seams.loadSkinResources) seams.loadSkinResources();

    auto instance = platform::SingleInstance::Acquire(kSingleInstanceName, seams.onActivationRequest);
    if (!instance) {
        platform::SingleInstance::RequestActivation(kSingleInstanceName);
        return 0;
    }

    // Blocks until the window closes, so what follows is shutdown.
    if (seams.runMainWindow) seams.runMainWindow();

    platform::OutputDebugLine(L"_tWinMain End.");
    NUV_LOG("wWinMain", 160, "%s", kEndLine);
    LogWriter::Instance().Stop();
    return 0;
}
