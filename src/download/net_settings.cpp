/*
 * Reads and writes the network section of the settings file and puts its values into force.
 * Loading brings numbers into range and finds the proxy password, either in a service credential
 * or in the protected text of the file. ApplyNetSettings then passes the result on: certificate
 * authorities, signature roots, bandwidth limit and disk reserve go to process-wide state, and the
 * proxy options go through SettingStore to the logics that download.
 */
#include "download/net_settings.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "download/signature_check.h"
#include "download/transfer_rate.h"
#include "download/v_http_download.h"
#include "platform/data_protection.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/text.h"
#include "shell/log_writer.h"
#include "shell/nuv_global_config.h"
#include "shell/setting_store.h"

namespace {
constexpr wchar_t kNet[] = L"Net";
constexpr size_t kFieldChars = 64;  // 63 characters and the terminator

std::string Field(const wchar_t* key, const std::wstring& path) {
    return platform::WideToAnsi(platform::GetProfileString(kNet, key, L"", kFieldChars, path));
}

// A service that systemd starts gets its secrets as files in $CREDENTIALS_DIRECTORY
// (LoadCredential=proxy-password:FILE). The nightly job runs as its own user, which cannot
// read a password an administrator's key protects: the credential stands in for it.
std::optional<std::string> ProxyPasswordCredential() {
    const char* dir = std::getenv("CREDENTIALS_DIRECTORY");
    // An unset and an empty variable both mean that there is no credential, and the stored
    // password is used.
    if (!dir || !*dir) return std::nullopt;
    auto text = platform::ReadWholeFile(platform::Utf8ToWide(std::string(dir) + "/proxy-password"));
    if (!text) return std::nullopt;
    if (text->size() > 4096) text->resize(4096);
    // Editors and echo end the file with a line break, which must not become part of the password:
    // "abc\n" gives "abc".
    if (const size_t end = text->find_first_of("\r\n"); end != std::string::npos) text->resize(end);  // one line
    return text;
}
}  // namespace

std::wstring NetSettingsPath() { return NuvGlobalConfig::Instance().DataDir() + L"setting.ini"; }

NetSettings LoadNetSettings(const std::wstring& path) {
    NetSettings s;
    s.ProxyType = platform::GetProfileInt(kNet, L"ProxyType", 0, path);
    s.ServerIP = Field(L"ServerIP", path);
    s.Port = Field(L"Port", path);
    s.Username = Field(L"Username", path);
    // The protected form is longer than the field: read it whole.
    const std::string stored = platform::WideToAnsi(platform::GetProfileString(kNet, L"Password", L"", 4096, path));
    s.CaBundle = platform::WideToUtf8(platform::GetProfileString(kNet, L"CABundle", L"", 4096, path));
    s.VerifySignature = platform::WideToUtf8(platform::GetProfileString(kNet, L"VerifySignature", L"", 4096, path));
    s.MaxTransfers = std::clamp(platform::GetProfileInt(kNet, L"MaxTransfers", 4, path), kMinTransfers, kMaxTransfers);
    s.MaxRateKB = std::max(platform::GetProfileInt(kNet, L"MaxRateKB", 0, path), 0);
    // The lower bound matters beyond the dialog: ApplyDiskReserveSetting converts to unsigned,
    // where -1 would become an enormous reserve.
    s.MinFreeMB = std::max(platform::GetProfileInt(kNet, L"MinFreeMB", kDefaultMinFreeMB, path), 0);
    // A credential that can be read wins even when its first line is empty, and the stored text is
    // then not unprotected at all, so no key is needed.
    auto password = ProxyPasswordCredential();
    if (password) NUV_LOG("LoadNetSettings", __LINE__, "Proxy password taken from the service's credential");
    else password = platform::UnprotectUserData(stored);
    if (!password) {
        // The protected text is no password: the proxy gets none, and the log says why.
        s.PasswordProblem = platform::UserKeyProblem();
        NUV_LOG("LoadNetSettings", __LINE__, "Proxy password unreadable: %s", s.PasswordProblem.c_str());
    }
    s.Password = password ? *password : std::string();
    // The limit holds for both sources: of a credential of 70 bytes the first 63 are kept.
    if (s.Password.size() > kFieldChars - 1) s.Password.resize(kFieldChars - 1);
    return s;
}

// The password is protected before the first write, so a failure there leaves the file as it was.
// An empty password needs no key and is written as empty text.
bool SaveNetSettings(const std::wstring& path, const NetSettings& s) {
    std::string password;
    if (!s.Password.empty()) {
        auto protectedForm = platform::ProtectUserData(s.Password);
        if (!protectedForm) {  // never store the password in clear
            NUV_LOG("SaveNetSettings", __LINE__, "Proxy password not stored: %s", platform::UserKeyProblem().c_str());
            return false;
        }
        password = *protectedForm;
    }
    auto put = [&path](const wchar_t* key, const std::string& value) {
        return platform::WriteProfileString(kNet, key, platform::AnsiToWide(value), path);
    };
    // The chain stops at the first write that fails, so false can also mean that the earlier keys
    // are already stored. CABundle, VerifySignature and MinFreeMB are not among the keys written.
    return put(L"ProxyType", std::to_string(s.ProxyType)) && put(L"ServerIP", s.ServerIP) && put(L"Port", s.Port) &&
           put(L"Username", s.Username) && put(L"Password", password) &&
           put(L"MaxTransfers", std::to_string(s.MaxTransfers)) && put(L"MaxRateKB", std::to_string(s.MaxRateKB));
}

void ApplyCaBundleSetting(const NetSettings& settings) {
    const char* env = std::getenv("PATCHDESK_CA_BUNDLE");
    // The environment variable has precedence over the file, but set to an empty string it counts
    // as absent.
    if (!settings.CaBundle.empty() && !(env && *env)) VHttpDownload::SetDefaultCaBundle(settings.CaBundle);
}

void ApplySignatureSetting(const NetSettings& settings) {
    std::string roots = settings.VerifySignature;
    // "certs/roots.pem" is taken below DataDir, while "/etc/roots.pem" stays as it is. Empty must
    // stay empty, because Fetch skips the signature check on empty roots; with the folder put in
    // front it would no longer be empty.
    if (!roots.empty() && roots[0] != '/') roots = platform::WideToUtf8(NuvGlobalConfig::Instance().DataDir()) + roots;
    SetSignatureRoots(roots);
}

void ApplyRateSetting(const NetSettings& settings) {
    // Widened before the multiplication, since from 2097152 KiB on the product no longer fits a
    // 32-bit int.
    TransferRate::Instance().SetLimit(static_cast<int64_t>(settings.MaxRateKB) * 1024);
}

void ApplyDiskReserveSetting(const NetSettings& settings) {
    SetDiskReserve(static_cast<uint64_t>(settings.MinFreeMB) * 1024 * 1024);
}

NuvNetOptions NetOptionsFromSettings(const NetSettings& s) {
    NuvNetOptions options;
    options.maxTransfers = s.MaxTransfers;
    options.proxyType = s.ProxyType;
    // Without a proxy the server, port and login stay empty and useAuth stays false, even if the
    // file still holds them.
    if (s.ProxyType != 0) {
        options.proxyServer = s.ServerIP;
        options.proxyPort = s.Port;
        options.proxyUser = s.Username;
        options.proxyPassword = s.Password;
        options.useAuth = !s.Username.empty();
    }
    // Not negative, so ApplyNetOptions writes both values into the downloader.
    options.attempts = 1;
    options.retryDelay = 0;
    return options;
}

NetSettings ApplyNetSettings(const std::wstring& path) {
    const NetSettings settings = LoadNetSettings(path);
    ApplyCaBundleSetting(settings);
    ApplySignatureSetting(settings);
    ApplyRateSetting(settings);
    ApplyDiskReserveSetting(settings);
    // Handed over last, when the process-wide settings above are already in place for a logic that
    // reacts to the new options.
    SettingStore::Instance().SetNetOptions(NetOptionsFromSettings(settings));
    return settings;
}
