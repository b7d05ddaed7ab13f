// The management center's database: its password and the download URLs that endpoints
// reported as missing.
#include <cstring>

#include "library/center_db_settings.h"
#include "library/mysql_connection.h"
#include "library/nuv_patch_library_logic.h"
#include "platform/data_protection.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "shell/center_install.h"
#include "shell/log_writer.h"
#include "shell/nuv_global_config.h"

namespace {

constexpr char kUrlQuery[] =
    "SELECT distinct Bulletin_url FROM syshotfixdetailinfo where sysleakinfo_id in "
    "(select distinct sysleakinfo_id from hostsysleakscaninfo)";

// "lasterr(%d). " and the system's text for the error.
std::string ErrorDescription(int code) {
    // The text is copied into the result at once, since strerror may reuse its buffer. ENOENT,
    // which is 2, begins "lasterr(2). ".
    const char* text = std::strerror(code);
    return "lasterr(" + std::to_string(code) + "). " + (text && *text ? text : "Undefined");
}

// Replaces from left to right and steps over each inserted text, so a replacement is not searched
// again. An empty `from` would match at every position and never finish.
void ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to) {
    for (size_t pos = 0; (pos = text.find(from, pos)) != std::wstring::npos; pos += to.size())
        text.replace(pos, from.size(), to);
}

}  // namespace

// True means that the value exists, not that the path is usable: it may still be empty. False
// leaves the path empty, because it is cleared first.
bool NuvPatchLibraryLogic::GetCenterPath(std::string& path) {
    path.clear();
    auto key = platform::RegKey::Open(center::kRegistryKey);
    if (!key) {
        NUV_LOG("NuvPatchLibraryLogic::GetCenterPath", __LINE__, "Reg open HKLM\\SOFTWARE\\Veltra\\Hubcon err, %s",
                ErrorDescription(ENOENT).c_str());
        return false;
    }
    if (auto value = key->QueryString(center::kPathValue, SIZE_MAX)) {
        path = platform::WideToAnsi(*value);
        return true;
    }
    // A value of another type reads as empty but counts as read.
    if (key->HasValue(center::kPathValue)) return true;
    NUV_LOG("NuvPatchLibraryLogic::GetCenterPath", __LINE__,
            "Reg query value HKLM\\SOFTWARE\\Veltra\\Hubcon\\Path err, %s", ErrorDescription(ENOENT).c_str());
    return false;
}

// For callers that have not read the settings yet; they are read here just for the fallback
// password.
std::string NuvPatchLibraryLogic::GetMysqlPassword() {
    return GetMysqlPassword(ReadCenterDbSettings(NuvGlobalConfig::Instance().ConfigIniPath()).defaultPassword);
}

// Takes the password from the center's own configuration file. The default comes back when the
// center's path is not found, the password entry is empty or decoding fails, so the result alone
// does not show which source was used; the log does.
std::string NuvPatchLibraryLogic::GetMysqlPassword(const std::string& defaultPassword) {
    std::string centerPath;
    if (!GetCenterPath(centerPath)) {
        NUV_LOG("NuvPatchLibraryLogic::GetMysqlPassword", __LINE__,
                "Get syscenter path err, will use default mysql password.");
        return defaultPassword;
    }
    const std::wstring conf = platform::WithTrailingSlash(platform::AnsiToWide(centerPath)) + center::kDbConf;
    // Serves as a flag: empty means the password is stored as plain text, any other value that it
    // is encoded. The content itself is not looked at.
    const std::wstring viewPass = platform::GetProfileString(L"mysql", L"view_pass", L"", 10, conf);
    std::wstring password = platform::GetProfileString(L"mysql", L"password", L"", 128, conf);
    if (password.empty()) {
        NUV_LOG("NuvPatchLibraryLogic::GetMysqlPassword", __LINE__, "Get default mysql password.");
        return defaultPassword;
    }
    if (viewPass.empty()) {
        NUV_LOG("NuvPatchLibraryLogic::GetMysqlPassword", __LINE__, "Get cleartext mysql password.");
        return platform::WideToAnsi(password);
    }
    // The encoded form escapes the Base64 characters that INI files and URLs mangle.
    ReplaceAll(password, L"@1@", L"+");
    // With all three replacements "a@1@b@2@@2@" becomes "a+b==". They must come before decoding,
    // as "@" is not in the Base64 alphabet.
    ReplaceAll(password, L"@2@", L"=");
    ReplaceAll(password, L"@3@", L"/");
    auto decoded = platform::Base64Decode(platform::WideToAnsi(password));
    // A result of exactly 512 bytes is still accepted.
    if (!decoded || decoded->size() > 512) {
        NUV_LOG("NuvPatchLibraryLogic::GetMysqlPassword", __LINE__, "Base64 decode err");
        return defaultPassword;
    }
    NUV_LOG("NuvPatchLibraryLogic::GetMysqlPassword", __LINE__, "Get encode mysql password.");
    return *decoded;
}

// Appends to `urls` without clearing it, and adds nothing on failure. Returns 0 on success, even
// when no row was found, and 5 when either the connection or the query fails; the log tells these
// apart.
int NuvPatchLibraryLogic::GetDownUrlsFromSCDB(std::vector<std::wstring>& urls) {
    const auto settings = ReadCenterDbSettings(NuvGlobalConfig::Instance().ConfigIniPath());
    // Handing over the default from the settings just read spares a second reading of the file.
    const std::string password = GetMysqlPassword(settings.defaultPassword);
    MysqlConnection connection(settings.host, center::kDbName, center::kDbUser, password, settings.port);
    // The CA file and the server's key have to be in place before Open, which makes the connection
    // and logs in.
    connection.SetCaFile(settings.caFile);
    connection.SetServerPublicKey(settings.serverPublicKey);
    // Searching backwards from position 0 can match only at the very start, so the test below is
    // for a prefix; the same words later in a message do not count.
    if (!connection.Open()) {
        // Only a refused login is "access denied"; a server that is down or unreachable
        // says so with the client's own words.
        if (connection.LastError().rfind("Access denied", 0) == 0)
            NUV_LOG("NuvPatchLibraryLogic::GetDownUrlsFromSCDB", __LINE__, "Mysql access denied err.");
        else
            NUV_LOG("NuvPatchLibraryLogic::GetDownUrlsFromSCDB", __LINE__, "Mysql connect err: %s", connection.LastError().c_str());
        return 5;
    }
    MysqlRecordset records;
    if (!connection.Execute(records, kUrlQuery)) {
        NUV_LOG("NuvPatchLibraryLogic::GetDownUrlsFromSCDB", __LINE__, "Mysql open record err, SQL: %s", kUrlQuery);
        return 5;
    }
    std::string value;
    // GetFieldValue takes no row number: the recordset's own cursor selects the row, so the loop
    // has to advance that member rather than a local index. Rows for which it returns false are
    // skipped without failing the call.
    for (records.cursor = 0; records.cursor < records.RowCount(); ++records.cursor) {
        if (records.GetFieldValue(value)) urls.push_back(platform::AnsiToWide(value));
    }
    return 0;
}
