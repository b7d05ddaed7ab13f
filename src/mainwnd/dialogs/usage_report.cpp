/*
 * Keeps time stamps in one section of an INI file and sends three of them as a single record
 * through the usage library. A missing library or a refused record passes silently, and only an
 * accepted record moves the last-report stamp.
 */
#include "mainwnd/dialogs/usage_report.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "mainwnd/dialogs/usage_interface.h"
#include "mainwnd/dialogs/usage_library.h"
#include "platform/data_folder.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "shell/nuv_global_config.h"

namespace {
constexpr wchar_t kSection[] = L"XOLT";

std::wstring ConfigIni() {
    const std::wstring& configured = NuvGlobalConfig::Instance().ConfigIniPath();
    return configured.empty() ? platform::DataDir() + L"Config.INI" : configured;
}
}  // namespace

void SetUsageTime(const std::wstring& key) {
    const std::wstring ini = ConfigIni();
    // The tool never creates Config.INI: the installation provides it.
    if (!platform::PathExists(ini)) return;
    platform::WriteProfileString(kSection, key, std::to_wstring(static_cast<int64_t>(std::time(nullptr))), ini);
}

int GetUsageTime(const std::wstring& key) {
    const std::wstring text = platform::GetProfileString(kSection, key, L"0", 32, ConfigIni());
    // The cast through uint32_t keeps the low 32 bits: 4294967297 gives 1, and 2147483648 turns
    // negative. Text without a leading number gives 0.
    return static_cast<int>(static_cast<uint32_t>(std::wcstoll(text.c_str(), nullptr, 10)));
}

bool ReportUsage() {
    const int updated = GetUsageTime(kLastUpdateTime);
    const int synchronised = GetUsageTime(kLastSynchroTime);
    // Read before sending, so the record carries the time of the previous report, not of this one.
    const int reported = GetUsageTime(kLastReportTime);
    IUsageStatistics* usage = OpenUsageStatistics();
    if (!usage) return true;
    usage->UsageAddString(L"ver", L"version8_0");
    usage->UsageAddInt(L"last_updatetime", updated);
    usage->UsageAddInt(L"last_synchrotime", synchronised);
    usage->UsageAddInt(L"last_reporttime", reported);
    usage->UsageSetTable(L"epdurv_patchupdate");
    usage->UsageSetOption(0);
    if (usage->UsageSend() != 0) SetUsageTime(kLastReportTime);
    // The interface arrives initialised, so it is released whether or not the record was accepted.
    usage->UsageRelease();
    return true;
}
