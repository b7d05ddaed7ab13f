#pragma once
// The network settings of setting.ini beside the program, section "Net": how downloads
// reach the Internet. The settings dialog edits them; the window and patchdesk-cli read
// them before they hand the network options to the logics.
#include <string>

#include "download/disk_space.h"
#include "download/net_options.h"

struct NetSettings {
    int ProxyType = 0;       // 0 none, 1 "Http Proxy(Get)", 2 "Socks 5(secure)"
    std::string ServerIP;    // ANSI text, at most 63 characters
    std::string Port;
    std::string Username;
    std::string Password;    // in clear here; stored in the protected form
    // "CABundle": a PEM file of the certificate authorities trusted for HTTPS (networks
    // behind an inspecting proxy need their own); empty trusts the system's store.
    std::string CaBundle;
    // "VerifySignature": a PEM file of the code-signing roots that downloaded .msu, .cab
    // and .exe files must be signed under (relative to the program's folder); empty: no check.
    std::string VerifySignature;
    // "MaxTransfers": patch files fetched at once, 1-16 (values outside are brought in).
    int MaxTransfers = 4;
    // "MaxRateKB": the bandwidth all downloads of the program share together, in KiB per
    // second (library files as well as patch files); 0: no limit.
    int MaxRateKB = 0;
    // "MinFreeMB": MiB that a download into KB and a copy into the store leave free on
    // their disk; 0: none (negative values count as 0).
    int MinFreeMB = kDefaultMinFreeMB;
    // Why the stored password could not be read (the key is missing or not trusted): the
    // password is then empty. Empty when it was read.
    std::string PasswordProblem;
};

// ModuleDir + "setting.ini".
std::wstring NetSettingsPath();
// Missing file or keys give the defaults. A stored password that is not in the protected
// form is taken as written, so files of earlier versions stay readable.
NetSettings LoadNetSettings(const std::wstring& path);
bool SaveNetSettings(const std::wstring& path, const NetSettings& settings);
// Trusts the settings' certificate authorities in every downloader made from now on
// (unless PATCHDESK_CA_BUNDLE names a bundle already).
void ApplyCaBundleSetting(const NetSettings& settings);
// Checks the signatures of downloaded files from now on, when the settings name roots.
void ApplySignatureSetting(const NetSettings& settings);
// Holds every transfer from now on to the settings' bandwidth limit (none for 0).
void ApplyRateSetting(const NetSettings& settings);
// Keeps the settings' reserve free on the disks of KB and of the store from now on.
void ApplyDiskReserveSetting(const NetSettings& settings);
// The record the logics take: no proxy details unless a proxy is chosen; authentication
// when a user name is given.
NuvNetOptions NetOptionsFromSettings(const NetSettings& settings);
// What the window does at its opening and before every download, and patchdesk-cli at its
// start: reads the file, trusts its certificate authorities, takes its signature roots,
// its bandwidth limit and its disk reserve, and
// hands the options to the logics that registered for them (SettingStore set kind 5).
// Answers what it read.
NetSettings ApplyNetSettings(const std::wstring& path = NetSettingsPath());
