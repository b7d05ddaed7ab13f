/*
 * Carries network options from the thread that stores them to the downloaders that use them. The
 * slot keeps the latest record under its lock, and a logic fetches it between transfers, either
 * through the pending flag or through a store count of its own.
 */
#include "download/net_options.h"

#include "download/v_http_download.h"

int DownloaderProxyType(int storedProxyType) {
    return storedProxyType == 2 ? VHttpDownload::kProxySocks5 : storedProxyType;
}

void ApplyNetOptions(const NuvNetOptions& options, VHttpDownload& downloader) {
    downloader.proxyType = DownloaderProxyType(options.proxyType);
    if (options.proxyType != 0) downloader.SetProxy(options.proxyServer.c_str(), options.proxyPort.c_str());
    downloader.proxyAuth = options.useAuth;
    if (options.useAuth) downloader.SetProxyAuth(options.proxyUser.c_str(), options.proxyPassword.c_str());
    // A negative count leaves both the attempts and the delay of the downloader as they were.
    if (options.attempts >= 0) {
        downloader.attempts = options.attempts;
        downloader.retryDelay = options.retryDelay;
    }
}

const NuvNetOptions* NetOptionsFrom(const std::any& value) { return std::any_cast<NuvNetOptions>(&value); }

void NuvNetOptionsSlot::Store(const NuvNetOptions& options) {
    std::lock_guard<std::mutex> guard(lock_);
    current_ = options;
    pending_ = true;
    ++stores_;
}

bool NuvNetOptionsSlot::ApplyNewer(VHttpDownload& downloader, uint64_t& seen) {
    NuvNetOptions options;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // After two stores a downloader with seen 0 gets the second record once, and seen becomes
        // 2.
        if (seen == stores_) return false;
        options = current_;
        seen = stores_;
    }
    // Works on the copy, outside the lock, so Store does not wait for it.
    ApplyNetOptions(options, downloader);
    return true;
}

bool NuvNetOptionsSlot::ApplyPending(VHttpDownload& downloader) {
    NuvNetOptions options;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!pending_) return false;
        options = current_;
        // The first caller uses up the flag, so this suits a logic with one downloader.
        pending_ = false;
    }
    ApplyNetOptions(options, downloader);
    return true;
}

NuvNetOptions NuvNetOptionsSlot::Current() const {
    std::lock_guard<std::mutex> guard(lock_);
    return current_;
}
