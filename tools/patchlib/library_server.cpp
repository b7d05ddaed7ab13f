#include "library_server.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "request_stream.h"

namespace patchlib {
namespace {

// More workers than a handful of stalled clients can occupy: a client that dribbles its
// head holds one for at most RequestStream::kHeadTime.
constexpr size_t kWorkers = 64;

void Refuse(httplib::Response& res, int status, const char* text) {
    res.status = status;
    res.set_content(std::to_string(status) + " " + text + "\n", "text/plain");
}

// The path below the folder that a request path names ("." for the folder itself); false
// for anything that is not a plain path: control characters (NUL among them, which would
// end the name early), ".." or no leading "/".
bool RelativePath(const std::string& path, std::string& relative) {
    if (path.empty() || path[0] != '/') return false;
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7F) return false;
    relative.clear();
    size_t start = 1;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") return false;
        if (!part.empty() && part != ".") relative += (relative.empty() ? "" : "/") + part;
        start = end + 1;
    }
    if (relative.empty()) relative = ".";
    return true;
}

// Opens `relative` beneath the folder `root` in one step: the kernel refuses any link (or
// "..") that would lead out of it, so nothing can be swapped in between a check and the open.
// Returns the descriptor or -errno.
int OpenBeneath(int root, const std::string& relative, int flags) {
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const long fd = syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how);
        if (fd >= 0) return static_cast<int>(fd);
        // EAGAIN: a rename or mount raced the lookup; the kernel asks to try again.
        if (errno != EAGAIN && errno != EINTR) return -errno;
    }
    return -EAGAIN;
}

struct ByteRange {
    uint64_t first, last;
};

// The one range of a "Range: bytes=..." header within a file of `size` bytes. nullopt: the
// whole file (no header, or several ranges, which a server may answer in full); a range
// with first > last: nothing of it lies in the file (416).
std::optional<ByteRange> RequestedRange(const httplib::Request& req, uint64_t size) {
    const std::string value = req.get_header_value("Range");
    if (value.rfind("bytes=", 0) != 0 || value.find(',') != std::string::npos) return std::nullopt;
    const std::string spec = value.substr(6);
    const size_t dash = spec.find('-');
    if (dash == std::string::npos) return std::nullopt;
    auto number = [](const std::string& text, uint64_t& n) {
        char* end = nullptr;
        errno = 0;
        n = std::strtoull(text.c_str(), &end, 10);
        return !text.empty() && text[0] != '-' && *end == '\0' && errno == 0;
    };
    const ByteRange none{1, 0};
    uint64_t a = 0, b = 0;
    if (dash == 0) {  // the last b bytes
        if (!number(spec.substr(1), b) || b == 0 || size == 0) return none;
        return ByteRange{size > b ? size - b : 0, size - 1};
    }
    if (!number(spec.substr(0, dash), a)) return std::nullopt;
    if (a >= size) return none;
    if (dash + 1 == spec.size()) return ByteRange{a, size - 1};
    if (!number(spec.substr(dash + 1), b) || b < a) return std::nullopt;
    return ByteRange{a, b < size ? b : size - 1};
}

// After an answer, the client may still be sending (a body that was never read). Closing
// at once would reset the connection, and a reset can destroy the answer before the client
// reads it; so the server stops sending, and discards a little of what still comes, for a
// short time, before it closes.
void LingerBeforeClose(int fd) {
    shutdown(fd, SHUT_WR);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    char discard[4096];
    for (size_t taken = 0; taken < 64 * 1024;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        const ssize_t n = recv(fd, discard, sizeof discard, 0);
        if (n <= 0) break;
        taken += static_cast<size_t>(n);
    }
}

}  // namespace

LibraryServer::LibraryServer() {
    new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        Answer(req, res);
        return HandlerResponse::Handled;
    });
    // A client that waits for "100 Continue" before its body hears the refusal instead.
    set_expect_100_continue_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (req.method == "GET" || req.method == "HEAD") return 100;
        Answer(req, res);
        return res.status;
    });
    set_logger([](const httplib::Request& req, const httplib::Response& res) {
        std::printf("%s %s %d\n", req.method.empty() ? "-" : EscapedForLog(req.method).c_str(),
                    req.path.empty() ? "-" : EscapedForLog(req.path).c_str(), res.status);
        std::fflush(stdout);
    });
}

LibraryServer::~LibraryServer() {
    if (root_ >= 0) close(root_);
}

bool LibraryServer::Open(const std::string& folder, std::string& error) {
    root_ = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root_ < 0) {
        error = "cannot open " + folder + ": " + std::strerror(errno);
        return false;
    }
    const int probe = OpenBeneath(root_, ".", O_PATH);
    if (probe < 0) {
        error = "cannot open files beneath " + folder + " safely on this system (openat2: " + std::strerror(-probe) + ")";
        return false;
    }
    close(probe);
    return true;
}

// One request per connection: a connection held open between requests would hold a worker.
bool LibraryServer::process_and_close_socket(int sock) {
    {
        RequestStream stream(sock);
        bool closed = false;
        // Ranges are answered here (Answer), not by the library.
        process_request(stream, true, closed, [](httplib::Request& req) { req.ranges.clear(); });
        if (stream.answered()) LingerBeforeClose(sock);
    }
    close(sock);
    return true;
}

void LibraryServer::Answer(const httplib::Request& req, httplib::Response& res) const {
    if (req.method != "GET" && req.method != "HEAD") {
        res.set_header("Allow", "GET, HEAD");
        return Refuse(res, 405, "Method Not Allowed");
    }
    std::string relative;
    if (!RelativePath(req.path, relative)) return Refuse(res, 400, "Bad Request");
    // Non-blocking, so that a FIFO in the folder cannot hold the worker in open().
    const int fd = OpenBeneath(root_, relative, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return fd == -EACCES ? Refuse(res, 403, "Forbidden") : Refuse(res, 404, "Not Found");
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return Refuse(res, 404, "Not Found");
    }
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    ByteRange range{0, size - 1};
    res.status = 200;
    if (auto asked = RequestedRange(req, size)) {
        if (asked->first > asked->last) {
            close(fd);
            res.set_header("Content-Range", "bytes */" + std::to_string(size));
            return Refuse(res, 416, "Range Not Satisfiable");
        }
        range = *asked;
        res.status = 206;
        res.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" +
                                            std::to_string(size));
    }
    res.set_header("Accept-Ranges", "bytes");
    res.set_header("X-Content-Type-Options", "nosniff");
    if (size == 0) {
        close(fd);
        return res.set_content("", "application/octet-stream");
    }
    // The file is read as it is sent, never held in memory whole.
    res.set_content_provider(
        range.last - range.first + 1, "application/octet-stream",
        [fd, start = range.first](size_t offset, size_t length, httplib::DataSink& sink) {
            char buffer[64 * 1024];
            const ssize_t n = pread(fd, buffer, length < sizeof buffer ? length : sizeof buffer,
                                    static_cast<off_t>(start + offset));
            return n > 0 && sink.write(buffer, static_cast<size_t>(n));
        },
        [fd](bool) { close(fd); });
}

std::string EscapedForLog(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

}  // namespace patchlib
