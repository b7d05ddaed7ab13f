// What arrives during a file or stream download: the libcurl callbacks, the output file
// and its digest, and the continuation of a transfer that broke off.
#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "download/v_http_download.h"
#include "download/v_http_download_detail.h"
#include "platform/error_events.h"
#include "platform/folder.h"
#include "platform/text.h"
#include "shell/log_writer.h"

using download_detail::Is2xx;
using download_detail::kTagDownload;
using download_detail::kTagWriteFile;
using download_detail::StartsWithNoCase;

namespace {

// The value of a header line after its name and colon, without the spaces around it and the
// line end. Empty for a value a request header could not carry back as it is: control
// characters, or longer than any validator a server sends.
std::string HeaderValue(std::string_view line, size_t nameLength) {
    std::string_view value = line.substr(nameLength);
    const size_t first = value.find_first_not_of(" \t");
    const size_t last = value.find_last_not_of(" \t\r\n");
    if (first == std::string_view::npos || last == std::string_view::npos || last < first) return {};
    value = value.substr(first, last - first + 1);
    if (value.size() > 256) return {};
    for (unsigned char c : value)
        if (c < 0x20 || c == 0x7f) return {};
    return std::string(value);
}

}  // namespace

std::string VHttpDownload::Validators::IfRange() const {
    // A weak ETag may not be used for a range: the parts of two versions it calls equal
    // need not fit together. Last-Modified counts only for a server that sends no ETag.
    if (!etag.empty()) return StartsWithNoCase(etag, "w/") ? std::string() : etag;
    return lastModified;
}

size_t VHttpDownload::HeaderCallback(char* data, size_t size, size_t count, void* self) {
    auto* d = static_cast<VHttpDownload*>(self);
    const std::string_view line(data, size * count);
    if (StartsWithNoCase(line, "http/")) {  // a new response (after a redirect, or a resumed request)
        d->chunked_ = false;
        d->bodyStarted_ = false;
        d->rangeStart_ = -1;
        d->rangeTotal_ = -1;
        d->answer_ = Validators{};
    } else if (StartsWithNoCase(line, "content-range:")) {
        // "Content-Range: bytes 600-999/1000"; the length after "/" may be "*" (unknown).
        const size_t digits = line.find_first_of("0123456789");
        if (digits != std::string_view::npos) d->rangeStart_ = std::strtoll(line.data() + digits, nullptr, 10);
        const size_t slash = line.find('/');
        if (slash != std::string_view::npos && slash + 1 < line.size() && line[slash + 1] >= '0' && line[slash + 1] <= '9')
            d->rangeTotal_ = std::strtoll(line.data() + slash + 1, nullptr, 10);
    } else if (StartsWithNoCase(line, "etag:")) {
        d->answer_.etag = HeaderValue(line, 5);
    } else if (StartsWithNoCase(line, "last-modified:")) {
        d->answer_.lastModified = HeaderValue(line, 14);
    } else if (StartsWithNoCase(line, "transfer-encoding:") && platform::ToLower(line).find("chunked") != std::string::npos)
        d->chunked_ = true;
    if (!d->headerSeen_) {
        d->Raise(kDownloadFirstHeader);
        d->Raise(kDownloadHeaderBegin);
        d->headerSeen_ = true;
    }
    long code = 0;
    if (curl_easy_getinfo(d->handle_, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code != 0) {
        d->responseCode_ = code;
        // The continuation of a resumed file is no new file: the receiver's running total
        // goes on, so its header does not reset it.
        if (Is2xx(code) && !(d->resumeFrom_ > 0 && code == 206))
            d->Raise(kDownloadHeader, reinterpret_cast<uintptr_t>(&d->progress_));
    }
    return size * count;
}

// The output is opened in its folder without following a link at its name: whatever is
// there (a partial file of an earlier attempt, or a link planted by someone else) is
// removed and a new file made, so the bytes never land anywhere else.
bool VHttpDownload::OpenOutputFile() {
    if (!outDir_ || !outDir_->IsOpen()) {
        errno = ENOENT;
        return false;
    }
    if (!outDir_->Remove(outName_)) return false;
    outFd_ = outDir_->CreateFile(outName_);
    // A new file: the digest starts with it.
    hashed_ = hashBody;
    if (hashed_) digest_.Reset();
    return outFd_ >= 0;
}

std::string VHttpDownload::FileDigest() const { return hashed_ ? digest_.Hex() : std::string(); }

bool VHttpDownload::Resumable(int result) const {
    // Only a break after data arrived, with every byte of it in the file; never a stop the
    // program asked for, a size bound, or a failure a new request would only repeat.
    if (Cancelled() || outFd_ < 0 || downloadedBytes_ == 0 || downloadedBytes_ != acceptedBytes_ || !Is2xx(responseCode_))
        return false;
    switch (result) {
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_HTTP2_STREAM:
            return true;
        case CURLE_OPERATION_TIMEDOUT:
            return maxSeconds == 0;  // an idle time-out, not the bound on the whole transfer
        default:
            return false;
    }
}

bool VHttpDownload::PrepareResume() {
    curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, plainHeaders ? static_cast<curl_slist*>(nullptr) : headerList_);
    if (resumeHeaders_) curl_slist_free_all(resumeHeaders_);
    resumeHeaders_ = nullptr;
    const std::string validator = file_.IfRange();
    if (validator.empty()) {
        curl_easy_setopt(handle_, CURLOPT_RANGE, static_cast<const char*>(nullptr));
        return StartOver();
    }
    resumeFrom_ = downloadedBytes_;
    const std::string range = std::to_string(resumeFrom_) + "-";
    curl_easy_setopt(handle_, CURLOPT_RANGE, range.c_str());
    if (!plainHeaders) resumeHeaders_ = curl_slist_append(resumeHeaders_, "Connection: close");
    resumeHeaders_ = curl_slist_append(resumeHeaders_, ("If-Range: " + validator).c_str());
    curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, resumeHeaders_);
    return resumeHeaders_ != nullptr;
}

bool VHttpDownload::StartOver() {
    if (ftruncate(outFd_, 0) != 0 || lseek(outFd_, 0, SEEK_SET) != 0) return false;
    if (hashed_) digest_.Reset();
    downloadedBytes_ = 0;
    acceptedBytes_ = 0;
    resumeFrom_ = 0;
    return true;
}

void VHttpDownload::AdoptAnswer() {
    file_ = answer_;
    curl_off_t length = -1;
    curl_easy_getinfo(handle_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    fileLength_ = length;
}

bool VHttpDownload::TakeRangeAnswer() {
    if (responseCode_ == 206 && rangeStart_ != resumeFrom_) {
        NUV_LOG(kTagDownload, __LINE__, "Range answer starts at %lld, asked for %lld.", static_cast<long long>(rangeStart_),
                static_cast<long long>(resumeFrom_));
        return false;
    }
    if (responseCode_ == 206) {
        // A server that ignores If-Range sends the range of whatever it holds now: the
        // version its answer names, or the whole length, tells.
        const std::string& mine = file_.etag.empty() ? file_.lastModified : file_.etag;
        const std::string& theirs = file_.etag.empty() ? answer_.lastModified : answer_.etag;
        if ((!theirs.empty() && theirs != mine) || (rangeTotal_ >= 0 && fileLength_ >= 0 && rangeTotal_ != fileLength_)) {
            NUV_LOG(kTagDownload, __LINE__, "Range answer is of another version of the file (%s, length %lld; asked for %s, length %lld).",
                    theirs.c_str(), static_cast<long long>(rangeTotal_), mine.c_str(), static_cast<long long>(fileLength_));
            return false;
        }
        return true;
    }
    // The whole file again, the version named or another: what came before is dropped,
    // and the digest and the version start over with it.
    NUV_LOG(kTagDownload, __LINE__, "The server sent the whole file again (status %d); starting it over.",
            static_cast<int>(responseCode_));
    if (!StartOver()) return false;
    AdoptAnswer();
    return true;
}

void VHttpDownload::RemoveOutput() {
    if (outDir_ && outDir_->IsOpen()) outDir_->Remove(outName_);
}

size_t VHttpDownload::WriteFile(char* data, size_t size, size_t count, void* self) {
    auto* d = static_cast<VHttpDownload*>(self);
    size_t bytes = size * count;
    // Before anything is counted: a paused chunk comes again when the transfer resumes.
    if (!d->Pace(bytes)) return CURL_WRITEFUNC_PAUSE;
    if (!d->bodyStarted_ && Is2xx(d->responseCode_)) {
        d->bodyStarted_ = true;
        if (d->resumeFrom_ == 0) d->AdoptAnswer();
        else if (!d->TakeRangeAnswer()) return 0;
    }
    curl_off_t length = -1;
    curl_easy_getinfo(d->handle_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // A resumed file's length is what came before plus the rest the server announces.
    if (length >= 0 && d->resumeFrom_ > 0) length += d->resumeFrom_;
    d->progress_.contentLength = length;
    d->progress_.chunkSize = static_cast<int64_t>(bytes);
    d->Raise(kDownloadChunk, reinterpret_cast<uintptr_t>(&d->progress_));
    if (!Is2xx(d->responseCode_)) return bytes;
    d->acceptedBytes_ += static_cast<int64_t>(bytes);

    int err = 0;
    if (d->outFd_ < 0 && !d->OpenOutputFile()) err = errno;
    size_t written = 0;
    while (!err && written < bytes) {
        ssize_t n = write(d->outFd_, data + written, bytes - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) err = n < 0 ? errno : ENOSPC;
        else written += static_cast<size_t>(n);
    }
    d->downloadedBytes_ += static_cast<int64_t>(written);
    if (d->hashed_) d->digest_.Update(data, written);
    if (err) {
        // The chunk is lost; the transfer goes on and the byte count check fails at the end.
        platform::ErrnoEvent e = platform::DownloadEventForErrno(err);
        switch (e.event) {
            case kDownloadAccessDenied: NUV_LOG(kTagWriteFile, __LINE__, "Disk write protect err."); break;
            case kDownloadDiskFull: NUV_LOG(kTagWriteFile, __LINE__, "Disk full err."); break;
            case kDownloadNameTooLong: NUV_LOG(kTagWriteFile, __LINE__, "The filename or extension is too long."); break;
            default: NUV_LOG(kTagWriteFile, __LINE__, "GetlastERROR: %d.", err); break;
        }
        d->Raise(e.event, 0, static_cast<int>(e.lparam));
    }
    return bytes;
}

size_t VHttpDownload::WriteMemory(char* data, size_t size, size_t count, void* self) {
    auto* d = static_cast<VHttpDownload*>(self);
    size_t bytes = size * count;
    if (!d->Pace(bytes)) return CURL_WRITEFUNC_PAUSE;
    if (Is2xx(d->responseCode_) && d->outStream_) d->outStream_->write(data, static_cast<std::streamsize>(bytes));
    return bytes;
}

int VHttpDownload::ProgressCallback(void* self, int64_t, int64_t received, int64_t, int64_t) {
    auto* d = static_cast<VHttpDownload*>(self);
    // A body without a stated length is measured as it arrives; a resumed one counts what
    // came before.
    if (d->maxBytes > 0 && received + d->resumeFrom_ > d->maxBytes) {
        NUV_LOG(kTagDownload, __LINE__, "Transfer stopped: larger than %lld bytes", static_cast<long long>(d->maxBytes));
        return 1;
    }
    return d->Cancelled() ? 1 : 0;
}
