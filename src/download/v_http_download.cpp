#include "download/v_http_download.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "download/transfer_engine.h"
#include "download/transfer_rate.h"
#include "download/v_http_download_detail.h"
#include "platform/files.h"
#include "platform/folder.h"
#include "platform/text.h"
#include "shell/log_writer.h"

namespace {

using download_detail::Is2xx;
using download_detail::kTagDownload;
using download_detail::StartsWithNoCase;

constexpr const char* kTagInitGlobal = "VHttpDownload::_InitGlobal";

// curl_global_init runs once per process; a failure is retried by the next download.
std::mutex g_globalLock;
bool g_globalReady = false;

std::mutex g_caLock;
bool g_caLoaded = false;
std::string g_caBundle;

// Logs the message of the first option that fails; every message carries the result first.
template <typename T, typename... Args>
bool SetOpt(CURL* handle, CURLoption option, T value, const char* message, Args... args) {
    CURLcode rc = curl_easy_setopt(handle, option, value);
    if (rc == CURLE_OK) return true;
    LogWriter::Instance().Write(kTagDownload, __LINE__, message, static_cast<int>(rc), args...);
    return false;
}

// Event 25 tells a libcurl result from an HTTP status by its size.
static_assert(CURL_LAST <= 100, "libcurl results must stay below the HTTP statuses");

}  // namespace

VHttpDownload::VHttpDownload() : caBundle(DefaultCaBundle()) {}

VHttpDownload::~VHttpDownload() {
    CloseOutputFile();
    if (handle_) curl_easy_cleanup(handle_);
    if (headerList_) curl_slist_free_all(headerList_);
    if (resumeHeaders_) curl_slist_free_all(resumeHeaders_);
}

std::string VHttpDownload::DefaultCaBundle() {
    std::lock_guard<std::mutex> guard(g_caLock);
    if (!g_caLoaded) {
        const char* env = std::getenv("PATCHDESK_CA_BUNDLE");
        g_caBundle = env ? env : "";
        g_caLoaded = true;
    }
    return g_caBundle;
}

void VHttpDownload::SetDefaultCaBundle(const std::string& path) {
    std::lock_guard<std::mutex> guard(g_caLock);
    g_caBundle = path;
    g_caLoaded = true;
}

bool VHttpDownload::SetProxy(const char* server, const char* port) {
    if (!server || !port) return false;
    proxyServer_ = server;
    proxyPort_ = port;
    return true;
}

bool VHttpDownload::SetProxyAuth(const char* user, const char* password) {
    if (!user) return false;
    proxyUser_ = user;
    if (password) proxyPassword_ = password;
    return true;
}

bool VHttpDownload::ParseUrl(std::string& url) {
    size_t first = url.find_first_not_of(' ');
    if (first != std::string::npos) {
        size_t last = url.find_last_not_of(' ');
        url = url.substr(first, last - first + 1);
    }
    for (char& c : url) {
        if (c == '\\') c = '/';
    }
    std::string lower = platform::ToLower(std::string_view(url).substr(0, 8));
    if (lower.rfind("https://", 0) == 0) return true;
    if (lower.rfind("http://", 0) == 0) return url.find('/', 7) != std::string::npos;
    return false;
}

int VHttpDownload::Raise(int event, uintptr_t wparam, int lparam) {
    return callback ? callback->OnDownloadEvent(event, wparam, lparam) : 1;
}

void VHttpDownload::ResetCounters() {
    resumeFrom_ = 0;
    rangeStart_ = -1;
    rangeTotal_ = -1;
    answer_ = file_ = Validators{};
    fileLength_ = -1;
    bodyStarted_ = false;
    hashed_ = false;
    downloadedBytes_ = 0;
    acceptedBytes_ = 0;
    headerSeen_ = false;
    chunked_ = false;
    lastTransferError_ = 0;
    responseCode_ = 0;
    progress_ = DownloadProgress{};
}

void VHttpDownload::CloseOutputFile() {
    if (outFd_ >= 0) {
        close(outFd_);
        outFd_ = -1;
    }
}

int VHttpDownload::_InitGlobal() {
    {
        std::lock_guard<std::mutex> guard(g_globalLock);
        if (!g_globalReady) {
            CURLcode rc = curl_global_init(CURL_GLOBAL_ALL);
            if (rc != CURLE_OK) {
                NUV_LOG(kTagInitGlobal, __LINE__, "curl_global_init err:%d", static_cast<int>(rc));
                return -1;
            }
            g_globalReady = true;
        }
    }
    if (!headerList_) headerList_ = curl_slist_append(nullptr, "Connection: close");
    // One handle for every download of this instance: its options start afresh, but its
    // connections stay open for the next file from the same server.
    if (handle_) curl_easy_reset(handle_);
    else handle_ = curl_easy_init();
    return handle_ ? 0 : -1;
}

VHttpDownload::OptionFailure VHttpDownload::SetOptions(const std::string& url, Sink sink) {
    CURL* h = handle_;
    bool file = sink == Sink::File;
    curl_write_callback writer = file ? &VHttpDownload::WriteFile : &VHttpDownload::WriteMemory;
    bool ok = SetOpt(h, CURLOPT_URL, url.c_str(), "Set CURLOPT_URL fail:%d  Url:%s", url.c_str()) &&
              SetOpt(h, CURLOPT_HEADERDATA, this, "Set CURLOPT_HEADERDATA fail:%d") &&
              SetOpt(h, CURLOPT_HEADERFUNCTION, &VHttpDownload::HeaderCallback,
                     "Set CURLOPT_HEADERFUNCTION fail:%d") &&
              SetOpt(h, CURLOPT_WRITEDATA, this, "Set CURLOPT_WRITEDATA fail:%d") &&
              SetOpt(h, CURLOPT_WRITEFUNCTION, writer, "Set CURLOPT_WRITEFUNCTION fail:%d") &&
              SetOpt(h, CURLOPT_FOLLOWLOCATION, 1L, "Set CURLOPT_FOLLOWLOCATION fail:%d") &&
              // Only web addresses, also after a redirect: never file:// or other schemes.
              SetOpt(h, CURLOPT_PROTOCOLS_STR, "http,https", "Set CURLOPT_PROTOCOLS_STR fail:%d") &&
              // A download that began over https never continues in the clear.
              SetOpt(h, CURLOPT_REDIR_PROTOCOLS_STR, StartsWithNoCase(url, "https://") ? "https" : "http,https",
                     "Set CURLOPT_REDIR_PROTOCOLS_STR fail:%d") &&
              SetOpt(h, CURLOPT_MAXREDIRS, 30L, "Set CURLOPT_MAXREDIRS fail:%d") &&
              SetOpt(h, CURLOPT_SSL_VERIFYPEER, 1L, "Set CURLOPT_SSL_VERIFYPEER fail:%d") &&
              SetOpt(h, CURLOPT_SSL_VERIFYHOST, 2L, "Set CURLOPT_SSL_VERIFYHOST fail:%d") &&
              (caBundle.empty() ||
               SetOpt(h, CURLOPT_CAINFO, caBundle.c_str(), "Set CURLOPT_CAINFO fail:%d  cainfo:%s", caBundle.c_str())) &&
              (plainHeaders || SetOpt(h, CURLOPT_HTTPHEADER, headerList_, "Set CURLOPT_HTTPHEADER fail:%d")) &&
              // The time-out counts from the latest data: a transfer fails only when nothing
              // arrives for `timeout` seconds, however long the whole file takes.
              SetOpt(h, CURLOPT_LOW_SPEED_LIMIT, 1L, "Set CURLOPT_LOW_SPEED_LIMIT fail:%d") &&
              SetOpt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timeout),
                     "Set CURLOPT_TIMEOUT fail:%d  nTimeout:%d", timeout) &&
              SetOpt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connectTimeout),
                     "Set CURLOPT_CONNECTTIMEOUT fail:%d  nTimeout:%d", connectTimeout) &&
              // Small files from servers that may drip or never end get bounds of their own.
              SetOpt(h, CURLOPT_TIMEOUT, static_cast<long>(maxSeconds), "Set CURLOPT_TIMEOUT fail:%d") &&
              SetOpt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes),
                     "Set CURLOPT_MAXFILESIZE_LARGE fail:%d") &&
              // Worker threads: time-outs must not use signals.
              SetOpt(h, CURLOPT_NOSIGNAL, 1L, "Set CURLOPT_NOSIGNAL fail:%d") &&
              // libcurl refuses a new size while a reused handle keeps the buffer of an
              // earlier transfer, which has this size already.
              (curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 102400L), true) &&
              SetOpt(h, CURLOPT_XFERINFOFUNCTION, &VHttpDownload::ProgressCallback,
                     "Set CURLOPT_XFERINFOFUNCTION fail:%d") &&
              SetOpt(h, CURLOPT_XFERINFODATA, this, "Set CURLOPT_XFERINFODATA fail:%d") &&
              SetOpt(h, CURLOPT_NOPROGRESS, 0L, "Set CURLOPT_NOPROGRESS fail:%d") &&
              // Through the engine a second transfer to an https server, which may offer
              // HTTP/2, waits to share the first one's connection rather than opening its own.
              (!viaEngine || !StartsWithNoCase(url, "https://") ||
               SetOpt(h, CURLOPT_PIPEWAIT, 1L, "Set CURLOPT_PIPEWAIT fail:%d"));
    if (!ok) return OptionFailure::Other;
    if (proxyType != kProxyHttp && proxyType != kProxySocks5) return OptionFailure::None;

    long kind = proxyType == kProxyHttp ? static_cast<long>(CURLPROXY_HTTP) : static_cast<long>(CURLPROXY_SOCKS5);
    const char* portMessage =
        file ? "Set CURLOPT_PROXYPORT fail:%d  proxyport:%s" : "Set CURLOPT_PROXY fail:%d  proxyport:%s";
    ok = SetOpt(h, CURLOPT_PROXYTYPE, kind, "Set CURLOPT_PROXYTYPE fail:%d") &&
         SetOpt(h, CURLOPT_PROXY, proxyServer_.c_str(), "Set CURLOPT_PROXY fail:%d  proxysvr:%s",
                proxyServer_.c_str()) &&
         SetOpt(h, CURLOPT_PROXYPORT, static_cast<long>(std::atoi(proxyPort_.c_str())), portMessage,
                proxyPort_.c_str()) &&
         // The proxy of the settings serves every address, whatever no_proxy says.
         SetOpt(h, CURLOPT_NOPROXY, "", "Set CURLOPT_NOPROXY fail:%d");
    // User and password go separately, so neither is cut short nor split at a colon.
    if (ok && proxyAuth) {
        ok = SetOpt(h, CURLOPT_PROXYUSERNAME, proxyUser_.c_str(), "Set CURLOPT_PROXYUSERPWD fail:%d") &&
             SetOpt(h, CURLOPT_PROXYPASSWORD, proxyPassword_.c_str(), "Set CURLOPT_PROXYUSERPWD fail:%d");
    }
    return ok ? OptionFailure::None : OptionFailure::Proxy;
}

int VHttpDownload::Download(const std::string& localPath, std::string& url) {
    const std::wstring path = platform::AnsiToWide(localPath);
    const std::wstring dir = platform::DirOf(path);
    const platform::Folder folder = platform::Folder::Open(dir);
    return Download(folder, path.substr(dir.size()), url);
}

int VHttpDownload::Download(const platform::Folder& folder, const std::wstring& name, std::string& url) {
    ResetCounters();
    if (!ParseUrl(url)) {
        NUV_LOG(kTagDownload, __LINE__, "Parsing url fails.");
        Raise(kDownloadUrlRejected);
        return 0;
    }
    if (_InitGlobal() != 0) {
        NUV_LOG(kTagDownload, __LINE__, "curl init fail");
        Raise(kDownloadInitFailed);
        return -1;
    }
    outDir_ = &folder;
    outName_ = name;
    outStream_ = nullptr;
    // The folder is the caller's and lives only for this call.
    struct Forget {
        const platform::Folder*& dir;
        ~Forget() { dir = nullptr; }
    } forget{outDir_};

    bool succeeded = false;
    bool anyFailed = false;
    OptionFailure options = SetOptions(url, Sink::File);
    if (options == OptionFailure::Proxy) return 0;
    if (options == OptionFailure::None) {
        for (int attempt = 0; attempt < attempts && !Cancelled(); ++attempt) {
            if (callback && Raise(kDownloadContinue) == 0) {
                NUV_LOG(kTagDownload, __LINE__, "OnDownloadEvent: User break.");
                CloseOutputFile();
                return anyFailed ? 0 : 1;
            }
            if (attempt > 0) {
                CloseOutputFile();
                std::this_thread::sleep_for(std::chrono::seconds(retryDelay));
                Raise(kDownloadRetry);
            }
            CURLcode rc = static_cast<CURLcode>(Perform());
            bool resumed = false;
            for (int resume = 1; rc != CURLE_OK && resume <= resumeAttempts && Resumable(rc); ++resume) {
                const long long at = downloadedBytes_;
                if (!file_.IfRange().empty())
                    NUV_LOG(kTagDownload, __LINE__, "Transfer broken at %lld bytes (curl_easy_perform err:%d); resuming (%d of %d).",
                            at, static_cast<int>(rc), resume, resumeAttempts);
                else
                    NUV_LOG(kTagDownload, __LINE__,
                            "Transfer broken at %lld bytes (curl_easy_perform err:%d); no validator to resume with, starting over (%d of %d).",
                            at, static_cast<int>(rc), resume, resumeAttempts);
                resumed = true;
                if (!PrepareResume()) break;
                rc = static_cast<CURLcode>(Perform());
            }
            // Still set only when the last answer continued the file (a 206).
            const bool continued = resumeFrom_ > 0;
            resumeFrom_ = 0;
            if (resumed) {
                // Further attempts ask for the whole file again, with the usual headers.
                curl_easy_setopt(handle_, CURLOPT_RANGE, static_cast<const char*>(nullptr));
                curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, plainHeaders ? static_cast<curl_slist*>(nullptr) : headerList_);
            }
            if (rc != CURLE_OK) {
                NUV_LOG(kTagDownload, __LINE__, "curl_easy_perform err:%d", static_cast<int>(rc));
                downloadedBytes_ = 0;
                acceptedBytes_ = 0;
                anyFailed = true;
                lastTransferError_ = static_cast<int>(rc);
                Raise(kDownloadTransferFailed, 0, static_cast<int>(rc));
                continue;
            }
            long status = 0;
            rc = curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
            if (rc != CURLE_OK) {
                NUV_LOG(kTagDownload, __LINE__, "curl_easy_getinfo err::%d", static_cast<int>(rc));
            } else if (status == 200 || (continued && status == 206)) {
                NUV_LOG(kTagDownload, __LINE__, "Download succeed.");
                succeeded = true;
            } else {
                NUV_LOG(kTagDownload, __LINE__, "CURLINFO_RESPONSE_CODE:%d", static_cast<int>(status));
                Raise(kDownloadTransferFailed, 0, static_cast<int>(status));
            }
            break;
        }
    }
    CloseOutputFile();

    // A body of announced length must arrive whole. A body without announced length is
    // complete when libcurl finished it with status 200, every byte of it reached the file,
    // and its end was marked (chunked, or a protocol with framed streams) or it has the
    // size the catalogue expects: a connection cut half-way ends an unmarked body too.
    bool complete = false;
    if (progress_.contentLength > 0) {
        complete = progress_.contentLength == downloadedBytes_;
    } else if (progress_.contentLength < 0 && succeeded && downloadedBytes_ == acceptedBytes_) {
        long version = 0;
        curl_easy_getinfo(handle_, CURLINFO_HTTP_VERSION, &version);
        const bool marked = chunked_ || (version != CURL_HTTP_VERSION_1_0 && version != CURL_HTTP_VERSION_1_1 && version != 0);
        complete = marked || (expectedSize > 0 && downloadedBytes_ == expectedSize);
        if (!complete) NUV_LOG(kTagDownload, __LINE__, "Body ended by the connection closing at %lld bytes, expected %lld.",
                               static_cast<long long>(downloadedBytes_), static_cast<long long>(expectedSize));
    }
    if (complete) {
        Raise(kDownloadComplete);
    } else {
        if (succeeded && downloadedBytes_ == 0 && acceptedBytes_ == 0) NUV_LOG(kTagDownload, __LINE__, "Empty body.");
        if (succeeded) Raise(kDownloadBodyIncomplete, 0, static_cast<int>(std::min<int64_t>(acceptedBytes_, INT32_MAX)));
        RemoveOutput();
        Raise(kDownloadIncomplete);
    }
    return succeeded ? 1 : 0;
}

int VHttpDownload::Download(std::string& url, std::ostream& out) {
    ResetCounters();
    Raise(kDownloadStreamStart);
    ParseUrl(url);
    if (_InitGlobal() != 0) {
        NUV_LOG(kTagDownload, __LINE__, "curl init fail");
        return -1;
    }
    outDir_ = nullptr;
    outStream_ = &out;

    if (SetOptions(url, Sink::Stream) != OptionFailure::None) {
        Raise(kDownloadIncomplete);
        return 0;
    }
    bool anyFailed = false;
    bool performed = false;
    for (int attempt = 0; attempt < attempts && !Cancelled(); ++attempt) {
        if (callback && Raise(kDownloadContinue) == 0) {
            NUV_LOG(kTagDownload, __LINE__, "OnDownloadEvent: User break.");
            Raise(anyFailed ? kDownloadIncomplete : kDownloadComplete);
            return anyFailed ? 0 : 1;
        }
        if (attempt > 0) {
            out.clear();
            std::this_thread::sleep_for(std::chrono::seconds(retryDelay));
            Raise(kDownloadRetry);
        }
        CURLcode rc = static_cast<CURLcode>(Perform());
        if (rc != CURLE_OK) {
            NUV_LOG(kTagDownload, __LINE__, "curl_easy_perform err:%d", static_cast<int>(rc));
            anyFailed = true;
            lastTransferError_ = static_cast<int>(rc);
            continue;
        }
        performed = true;
        break;
    }
    // The status is read whatever the transfer did, but only a transfer that libcurl
    // finished can succeed: a body cut short after its 200 header is no answer.
    long status = 0;
    CURLcode rc = curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
    if (rc != CURLE_OK) {
        NUV_LOG(kTagDownload, __LINE__, "curl_easy_getinfo err::%d", static_cast<int>(rc));
    } else if (status == 200 && performed) {
        NUV_LOG(kTagDownload, __LINE__, "Download succeed.");
        Raise(kDownloadComplete);
        return 1;
    } else {
        NUV_LOG(kTagDownload, __LINE__, "CURLINFO_RESPONSE_CODE:%d", static_cast<int>(status));
    }
    Raise(kDownloadIncomplete);
    return 0;
}

int VHttpDownload::Perform() {
    if (viaEngine) return TransferEngine::Instance().Perform(handle_, &cancel_);
    return curl_easy_perform(handle_);
}

bool VHttpDownload::Pace(size_t bytes) {
    TransferRate& rate = TransferRate::Instance();
    if (viaEngine) {
        if (rate.Admit(static_cast<int64_t>(bytes))) return true;
        TransferEngine::Instance().NotePaused(handle_);
        return false;
    }
    // Alone on this thread the transfer simply waits, in slices short enough for a stop.
    while (!rate.Admit(static_cast<int64_t>(bytes)) && !Cancelled())
        std::this_thread::sleep_for(std::min<std::chrono::microseconds>(rate.Wait(), std::chrono::milliseconds(100)));
    return true;
}

std::string VHttpDownload::TransferErrorText(int code) { return curl_easy_strerror(static_cast<CURLcode>(code)); }

bool VHttpDownload::LastFailureWasCertificate() const {
    switch (lastTransferError_) {
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return true;
        default:
            return false;
    }
}
