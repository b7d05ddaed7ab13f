/*
 * Derives the shared paths from the program's folder, the data folder and the center's registry
 * value, then serves them from memory. Initialize must finish before other threads use the
 * getters, since only the two flags are atomic. Setting a flag also writes it to Config.INI, while
 * the library settings and usetrans are read from that file at each call.
 */
#include "shell/nuv_global_config.h"

#include <ctime>

#include "platform/data_folder.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "shell/center_install.h"
#include "shell/log_writer.h"

#ifndef PATCHDESK_LIBRARY_HOST
#define PATCHDESK_LIBRARY_HOST "update.veltra.com.cn"
#endif

namespace {
constexpr wchar_t kPatch[] = L"Patch";
constexpr wchar_t kLeaks[] = L"Leaks";
constexpr size_t kLeaksValueChars = 1024;
}  // namespace

NuvGlobalConfig& NuvGlobalConfig::Instance() {
    static NuvGlobalConfig config;
    return config;
}

bool NuvGlobalConfig::Initialize() { return Initialize(platform::ModulePath()); }

bool NuvGlobalConfig::Initialize(const std::wstring& programPath) {
    std::wstring path = programPath.substr(0, 259);
    std::wstring dir = platform::DirOf(path);
    if (dir.empty()) {
        NUV_LOG("NuvGlobalConfig::Initialize", 24, "GetModuleFileName Error!");
        return false;
    }
    moduleDir_ = dir;
    platform::SetDataDir(dir);
    // Read back rather than copied from dir, because a data folder named by the build takes
    // precedence.
    dataDir_ = platform::DataDir();
    localDbPath_ = dataDir_ + L"kpatch.db";
    kbDir_ = dataDir_ + L"KB/";
    patchDataDir_ = dataDir_ + L"PatchData/";
    configIniPath_ = dataDir_ + L"Config.INI";

    std::wstring center;  // working copy with a trailing "/"
    // Cleared so that a repeated call without the registry value does not keep the old center;
    // IsScEnvironment goes by centerDatPath_.
    centerDir_.clear();
    centerDatPath_.clear();
    if (auto value = center::ReadPathFromReg(center::kPathValue)) {
        centerDir_ = *value;
        center = platform::WithTrailingSlash(*value);
        centerDatPath_ = center + center::kDatFile;
    } else {
        NUV_LOG("NuvGlobalConfig::Initialize", 37, "ReadPathFromReg(\"Path\") Error!");
    }

    localKbDir_ = center + center::kDefaultStore;
    const std::wstring conf = center + center::kKbPathConf;
    if (platform::PathExists(conf)) {
        std::wstring kbpath = platform::GetProfileString(L"config", L"kbpath", L"", 260, conf);
        // The configured folder replaces the default only if it ends in "/" and exists: "/srv/kb"
        // is ignored, "/srv/kb/" is taken when it is a directory.
        if (!kbpath.empty() && kbpath.back() == L'/' && platform::IsDirectory(kbpath)) localKbDir_ = kbpath;
    }

    // Without Config.INI the flags keep their values, initially 1 for save and 0 for enable; a
    // file lacking the keys gives 1 for both.
    if (platform::PathExists(configIniPath_)) {
        patchEnableFlag_ = platform::GetProfileInt(kPatch, L"enbale", 1, configIniPath_);
        patchSaveFlag_ = platform::GetProfileInt(kPatch, L"save", 1, configIniPath_);
    }
    return true;
}

void NuvGlobalConfig::SetPatchSaveFlag(int value) {
    platform::WriteProfileString(kPatch, L"save", value ? L"1" : L"0", configIniPath_);
    patchSaveFlag_ = value ? 1 : 0;
}

void NuvGlobalConfig::SetPatchEnableFlag(int value) {
    // Initialize reads the key under this same spelling; changing one side alone would lose the
    // stored setting.
    platform::WriteProfileString(kPatch, L"enbale", value ? L"1" : L"0", configIniPath_);
    patchEnableFlag_ = value ? 1 : 0;
}

void NuvGlobalConfig::WriteSynDate() const {
    std::time_t now = std::time(nullptr);
    std::tm local;
    localtime_r(&now, &local);
    wchar_t text[64];
    std::swprintf(text, 64, L"%4d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    platform::WriteProfileString(kPatch, L"syndate", text, configIniPath_);
}

int NuvGlobalConfig::GetUseTrans() const { return platform::GetProfileInt(kPatch, L"usetrans", 1, configIniPath_); }

std::wstring NuvGlobalConfig::DefaultLibraryUrl() {
    return L"http://" + platform::Utf8ToWide(PATCHDESK_LIBRARY_HOST) + L"/netversion/update/version9_0/client/windows/";
}

std::wstring NuvGlobalConfig::GetLibraryUrl() const {
    // A stored URL may lack the final "/", so it is added after reading.
    std::wstring url = platform::GetProfileString(kLeaks, L"URL", DefaultLibraryUrl(), kLeaksValueChars, configIniPath_);
    return platform::WithTrailingSlash(url);
}

std::wstring NuvGlobalConfig::GetLibraryList() const {
    return platform::GetProfileString(kLeaks, L"List", L"system.dat$system64.dat$office.dat", kLeaksValueChars,
                                      configIniPath_);
}
