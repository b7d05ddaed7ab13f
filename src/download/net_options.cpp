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
    if (options.attempts >= 0) {
        downloader.attempts = options.attempts;
        downloader.retryDelay = options.retryDelay;
    }
}

const NuvNetOptions* NetOptionsFrom(const std::any& value) { return std::any_cast<NuvNetOptions>(&value); }
