#pragma once
// The network settings the main window hands to the logics that download (set kind 5 of
// SettingStore), and how a logic applies them to its downloader.
#include <any>
#include <cstdint>
#include <mutex>
#include <string>

class VHttpDownload;

struct NuvNetOptions {
    // As stored in setting.ini [Net] "ProxyType": 0 none, 1 "Http Proxy(Get)", 2 "Socks 5(secure)".
    int proxyType = 0;
    std::string proxyServer;  // narrow text (ANSI code page); empty stands for "none given"
    std::string proxyPort;
    bool useAuth = false;
    std::string proxyUser;
    std::string proxyPassword;
    int attempts = 1;    // applied only when 0 or more, together with retryDelay
    int retryDelay = 0;  // seconds
    // Patch files fetched at once (setting.ini [Net] "MaxTransfers"); the download logic
    // takes it when it starts and keeps it within kMinTransfers..kMaxTransfers.
    int maxTransfers = 4;
};

constexpr int kMinTransfers = 1;
constexpr int kMaxTransfers = 16;

// The downloader's proxy kind for a stored proxy type: the settings store SOCKS 5 as 2,
// the downloader knows it as 4. Other values pass through unchanged.
int DownloaderProxyType(int storedProxyType);

// Proxy kind, server and port, authentication, attempts and retry delay into the
// downloader. The time-out is not part of the record.
void ApplyNetOptions(const NuvNetOptions& options, VHttpDownload& downloader);

// The record carried by a set-kind-5 value, or null when it carries something else.
const NuvNetOptions* NetOptionsFrom(const std::any& value);

// The record as a logic keeps it: handed over on the window's thread, applied on the
// thread that downloads. The window may send new options while a worker is inside a
// transfer, so the worker takes them between downloads instead of having its
// downloader changed under it.
class NuvNetOptionsSlot {
public:
    void Store(const NuvNetOptions& options);
    // Applies the options stored since the last call; false when there were none.
    bool ApplyPending(VHttpDownload& downloader);
    // For a logic with several downloaders: applies the options stored since `seen`, the
    // count of stores this downloader has had, and brings `seen` up to date.
    bool ApplyNewer(VHttpDownload& downloader, uint64_t& seen);
    NuvNetOptions Current() const;

private:
    mutable std::mutex lock_;
    NuvNetOptions current_;
    bool pending_ = false;
    uint64_t stores_ = 0;
};
