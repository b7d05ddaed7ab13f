#pragma once
// The usage report: three time stamps of Config.INI [XOLT] sent as one record through the
// maker's usage-statistics library when it is installed. Nothing fails without it.
#include <string>

// Sends one report; silent whatever happens. Answers true.
bool ReportUsage();
// [XOLT] key = now, in seconds since 1970 UTC; only when Config.INI exists.
void SetUsageTime(const std::wstring& key);
// [XOLT] key, 0 when absent (the stored 64-bit count cut to 32 bits).
int GetUsageTime(const std::wstring& key);

inline constexpr wchar_t kLastUpdateTime[] = L"LastUpdatePathchTime";
inline constexpr wchar_t kLastSynchroTime[] = L"LastSynchroPatchTime";
inline constexpr wchar_t kLastReportTime[] = L"LastReportTime";
