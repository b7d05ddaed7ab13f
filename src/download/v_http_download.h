#pragma once
// One URL fetched over HTTP or HTTPS with libcurl, into a local file or into a stream,
// optionally through an HTTP or SOCKS 5 proxy. Synchronous: Download returns when the
// transfer has ended, on the caller's thread; every step is reported through the
// callback. An instance serves one thread at a time and is reused for many downloads.
//
// Strings are narrow text in the ANSI code page (GBK), as the rest of the program hands
// them to libcurl and to files.
#include <atomic>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "download/download_callback.h"
#include "platform/sha1_digest.h"

namespace platform {
class Folder;
}

typedef void CURL;
struct curl_slist;

class VHttpDownload {
public:
    // Proxy kinds the downloader knows. Any other value sets no proxy option, which leaves
    // libcurl to the environment's proxy variables (http_proxy, https_proxy, no_proxy),
    // the Linux form of automatic network settings.
    static constexpr int kProxyHttp = 1;
    static constexpr int kProxySocks5 = 4;

    VHttpDownload();
    virtual ~VHttpDownload();
    VHttpDownload(const VHttpDownload&) = delete;
    VHttpDownload& operator=(const VHttpDownload&) = delete;

    // Written by the owner directly.
    INUVDownloadCallBack* callback = nullptr;  // not owned; events are skipped while null
    int proxyType = 0;
    bool proxyAuth = false;
    int timeout = 300;         // seconds without any data before a transfer fails
    int connectTimeout = 10;   // seconds to establish the connection
    int attempts = 1;          // transfer attempts per call
    int retryDelay = 3;        // seconds before the second and later attempts
    int maxSeconds = 0;        // whole transfer, connection included; 0: no limit
    int64_t maxBytes = 0;      // body size beyond which a transfer fails; 0: no limit
    bool plainHeaders = true;  // false attaches "Connection: close" to the request
    // Certificate authorities trusted for HTTPS: a PEM bundle file; empty trusts the
    // system's store. Starts as DefaultCaBundle().
    std::string caBundle;
    // The size the catalogue gives for the file (0: unknown). A body that announces no
    // length and is not chunked ends only when the server closes the connection, which
    // looks the same as a connection cut half-way: such a body counts as complete only
    // when it has exactly this size.
    int64_t expectedSize = 0;
    // A transfer that breaks after data arrived (connection reset, body cut short, no data
    // for `timeout`) is asked for again this many times before the call fails: from where
    // the file ends, with a Range and an If-Range naming the version that arrived (its
    // strong ETag, else its Last-Modified), so that the server sends the rest of that
    // version or the whole of the one it holds now, which starts the file over. Without
    // such a validator the file starts over at once: the rest of another version would be
    // joined to the first part unnoticed.
    int resumeAttempts = 3;
    // The file download computes the SHA-1 of the file as it is written (FileDigest). Off
    // by default: hashing costs as much CPU time as a fast transfer itself.
    bool hashBody = false;
    // Transfers run through the process's TransferEngine, beside the other transfers of
    // the engine and on its connections, instead of alone on this thread.
    bool viaEngine = false;

    // Both needed; false (nothing stored) when either is missing.
    bool SetProxy(const char* server, const char* port);
    // False when the user is missing; the password is optional.
    bool SetProxyAuth(const char* user, const char* password);

    // File download. The URL is normalised in place. 1 = the transfer succeeded with
    // status 200, 0 = failure, -1 = libcurl could not start. A file that did not arrive
    // complete has been deleted, so callers test the file's existence as well.
    int Download(const std::string& localPath, std::string& url);
    // The same into the file `name` of an open folder, which is not looked up again by path.
    int Download(const platform::Folder& folder, const std::wstring& name, std::string& url);
    // Stream download into a caller-owned stream: 1 = status 200, 0 = failure, -1 = no libcurl.
    int Download(std::string& url, std::ostream& out);

    // Trims spaces, turns "\" into "/", and accepts only http:// URLs with a path after
    // the host and https:// URLs.
    static bool ParseUrl(std::string& url);

    // The SHA-1 of the file the latest file download wrote, whole (resumed parts included),
    // in lower-case hex; empty when hashBody is off or nothing was written.
    std::string FileDigest() const;

    // The libcurl result of the latest failed attempt of the latest call (0: none failed).
    int LastTransferError() const { return lastTransferError_; }
    // True when that failure was the server's certificate (or public key) not passing the
    // check: whoever answers may be an impostor, so no other address is tried for it.
    bool LastFailureWasCertificate() const;

    // libcurl's own text for one of its results.
    static std::string TransferErrorText(int code);

    // Ends a running transfer from any thread: the transfer notices it within about a
    // second, fails, and no further attempt starts. Stays set until ClearCancel.
    void RequestCancel() { cancel_ = true; }
    void ClearCancel() { cancel_ = false; }
    void CloseOutputFile();

    // Process-wide default for caBundle of new instances; on first use taken from the
    // environment variable PATCHDESK_CA_BUNDLE (empty: the system's store).
    static std::string DefaultCaBundle();
    static void SetDefaultCaBundle(const std::string& path);

    const std::string& ProxyServer() const { return proxyServer_; }
    const std::string& ProxyPort() const { return proxyPort_; }
    const std::string& ProxyUser() const { return proxyUser_; }

private:
    enum class Sink { File, Stream };
    enum class OptionFailure { None, Proxy, Other };

    int _InitGlobal();
    OptionFailure SetOptions(const std::string& url, Sink sink);
    int Raise(int event, uintptr_t wparam = 0, int lparam = 0);
    bool OpenOutputFile();
    void RemoveOutput();
    void ResetCounters();
    bool Resumable(int result) const;
    // Asks again after a break: the rest with a Range where the file has a validator, else
    // the whole file into the emptied file. False when the file cannot be emptied.
    bool PrepareResume();
    // Drops what the file holds: it is written again from its first byte.
    bool StartOver();
    // The first body bytes of a response that starts the file: its validator and length
    // are what a later Range must match.
    void AdoptAnswer();
    // The first body bytes of a response to a Range request: go on with the file, start it
    // over (the whole file came), or refuse an answer that does not continue it (another
    // start, or another version of the file).
    bool TakeRangeAnswer();
    bool Cancelled() const { return cancel_.load(std::memory_order_relaxed); }
    // One request as the handle is set up, through the engine or on this thread.
    int Perform();
    // Holds a chunk to the shared bandwidth limit: false when the transfer is to pause
    // (through the engine, which resumes it); on this thread it waits instead.
    bool Pace(size_t bytes);

    static size_t HeaderCallback(char* data, size_t size, size_t count, void* self);
    static size_t WriteFile(char* data, size_t size, size_t count, void* self);
    static size_t WriteMemory(char* data, size_t size, size_t count, void* self);
    static int ProgressCallback(void* self, int64_t, int64_t, int64_t, int64_t);

    std::string proxyServer_, proxyPort_, proxyUser_, proxyPassword_;
    curl_slist* headerList_ = nullptr;
    CURL* handle_ = nullptr;
    const platform::Folder* outDir_ = nullptr;  // during a file download only
    std::wstring outName_;
    int outFd_ = -1;
    std::ostream* outStream_ = nullptr;
    long responseCode_ = 0;
    bool headerSeen_ = false;
    bool chunked_ = false;          // the latest response came with chunked encoding
    bool bodyStarted_ = false;      // a body byte of the latest 2xx response has arrived
    int64_t resumeFrom_ = 0;        // the Range start of the running request; 0: none
    int64_t rangeStart_ = -1;       // the start its Content-Range names; -1: none
    int64_t rangeTotal_ = -1;       // the whole length its Content-Range names; -1: none
    // What names a version of the file: of the response being received, and of the one
    // that started the file being written.
    struct Validators {
        std::string etag, lastModified;
        // The If-Range value: a strong ETag, else (no ETag at all) Last-Modified; empty
        // when there is none a Range may rely on.
        std::string IfRange() const;
    };
    Validators answer_, file_;
    int64_t fileLength_ = -1;       // the whole length the response that started the file announced
    curl_slist* resumeHeaders_ = nullptr;  // the request headers of a Range request
    bool hashed_ = false;           // the file of this call was hashed as written
    platform::Sha1Digest digest_;
    int lastTransferError_ = 0;
    int64_t downloadedBytes_ = 0;  // written to the output file in this call
    int64_t acceptedBytes_ = 0;    // body bytes of 2xx responses, written or not
    DownloadProgress progress_;
    std::atomic<bool> cancel_{false};
};
