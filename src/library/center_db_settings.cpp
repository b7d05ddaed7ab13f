/*
 * Fills one settings struct from the [Center] section of the given INI file, with built-in
 * fallbacks for host, port and password. The file is read afresh on each call and nothing is
 * written back.
 */
#include "library/center_db_settings.h"

#include "platform/data_protection.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "shell/center_install.h"

#ifndef PATCHDESK_CENTER_DB_PASSWORD
#define PATCHDESK_CENTER_DB_PASSWORD "tulp+3097"
#endif

CenterDbSettings ReadCenterDbSettings(const std::wstring& configIniPath) {
    CenterDbSettings s;
    s.host = platform::WideToUtf8(
        platform::GetProfileString(L"Center", L"MysqlHost", platform::Utf8ToWide(center::kDbHost), 256, configIniPath));
    int port = platform::GetProfileInt(L"Center", L"MysqlPort", static_cast<int>(center::kDbPort), configIniPath);
    // Checked while still signed: 0, a negative number or 65536 would otherwise pass through the
    // cast as a port. 65535 is the highest value taken.
    s.port = port > 0 && port < 65536 ? static_cast<unsigned>(port) : center::kDbPort;
    const std::wstring stored = platform::GetProfileString(L"Center", L"MysqlPassword", L"", 1024, configIniPath);
    auto password = platform::UnprotectUserData(platform::WideToUtf8(stored));
    // An entry that does not unprotect is treated like an absent one.
    s.defaultPassword = !stored.empty() && password ? *password : PATCHDESK_CENTER_DB_PASSWORD;
    s.caFile = platform::WideToUtf8(platform::GetProfileString(L"Center", L"MysqlCAFile", L"", 4096, configIniPath));
    s.serverPublicKey =
        platform::WideToUtf8(platform::GetProfileString(L"Center", L"MysqlServerPublicKey", L"", 4096, configIniPath));
    return s;
}
