#pragma once
// What a download reports to its owner. The event numbers are an interface shared with
// the download logics and the main window; the gaps carry no event.
#include <cstdint>

// Progress of the running file download, handed by address with events 3 and 4.
// Lengths are 64-bit so files of 2 GiB and more are counted correctly.
struct DownloadProgress {
    int64_t contentLength = 0;  // as announced by the server; -1 when it announced none
    int64_t chunkSize = 0;      // size of the latest body chunk
};

enum DownloadEvent : int {
    kDownloadComplete = 0,         // transfer ended with a complete result
    kDownloadIncomplete = 1,       // transfer ended without a complete result
    kDownloadHeader = 3,           // a header line of a 2xx response; wparam = &DownloadProgress
    kDownloadChunk = 4,            // a body chunk arrived (file download); wparam = &DownloadProgress
    kDownloadContinue = 5,         // before every attempt; answer 0 to break the transfer off
    kDownloadInitFailed = 9,       // libcurl could not be initialised (file download)
    kDownloadHeaderBegin = 11,     // first header line, right after 13
    kDownloadFirstHeader = 13,     // first header line of the transfer
    kDownloadNotStored = 19,       // (download logic) the file could not be kept in KB; lparam = errno
    kDownloadBodyIncomplete = 20,  // status 200 but the body is empty or cut short; lparam = bytes received
    kDownloadNameRefused = 21,     // (download logic) the catalogue's file name is unusable
    kDownloadNotRecorded = 22,     // (download logic) the file arrived but the database refused the flag;
                                   // lparam = the database result
    kDownloadStreamStart = 23,     // stream download starting
    kDownloadOpenFailed = 24,      // output file failed for another reason; lparam = errno
    kDownloadTransferFailed = 25,  // libcurl failed (lparam = its result, below 100) or the status is not 200
                                   // (lparam = the HTTP status, 100 and up)
    kDownloadUrlRejected = 26,     // the URL is not an http(s) URL with a path
    kDownloadDiskFull = 27,        // output file: disk full
    kDownloadAccessDenied = 28,    // output file: write-protected or access denied
    kDownloadNameTooLong = 29,     // output file: name too long
    kDownloadRetry = 30,           // a further attempt starts after the retry delay
    // (31 is the download logic's end of the queue.)
    kDownloadDigestMismatch = 32,  // (download logic) the file's SHA-1 is not the digest its name carries;
                                   // the file is dropped and the attempt counts as failed
    kDownloadSignatureInvalid = 33,  // (download logic) setting.ini [Net] "VerifySignature" is set and the
                                     // file's Authenticode signature does not lead to those roots (or could
                                     // not be checked); the file is dropped, the attempt counts as failed
    kDownloadSizeMismatch = 34,    // (download logic) the file's size is not the one the catalogue gives; the
                                   // file is dropped and the attempt counts as failed
    kDownloadNoSpace = 35,         // (download logic) the file does not fit on the KB folder's disk beside the
                                   // transfers running and the reserve of setting.ini [Net] "MinFreeMB", or
                                   // an earlier file of the run did not: nothing is fetched; event 1 follows
};

// The rows' tooltips for events 32 and 33, as the window shows them.
inline constexpr wchar_t kDownloadDigestMismatchTip[] = L"文件校验失败";
inline constexpr wchar_t kDownloadSignatureInvalidTip[] = L"签名校验失败";

class INUVDownloadCallBack {
public:
    virtual ~INUVDownloadCallBack() = default;
    // The result matters only for event 5 (0 = stop); it is ignored for every other event.
    virtual int OnDownloadEvent(int event, uintptr_t wparam, int lparam) = 0;
};
