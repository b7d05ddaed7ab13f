/*
 * Keeps a map from native path to file identity and CRC-32, and answers from it while fstat on the
 * opened file still gives the same identity. Load replaces the map with saved text, Crc and
 * Remember update it, and Save writes the form Load parses. Save leaves the changed flag set; only
 * Load clears it. Nothing here locks, so calls that change one object must not overlap.
 */
#include "library/file_crc_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <ctime>
#include <sstream>
#include <vector>

#include "library/file_crc.h"
#include "platform/files.h"

namespace library {
namespace {

// Compared in whole seconds: a change stamped 10.9 is kept from 12.0 on, as 12 - 10 is no longer
// below 2.
constexpr int64_t kSettledSeconds = 2;

int64_t Nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

// Closes its descriptor on every way out of a function. Copying is barred because two owners would
// close the same number twice.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

// Works on the descriptor, not the path, so the identity belongs to the very file being read even
// if the path is replaced meanwhile. Anything but a regular file gives nullopt.
std::optional<FileCrcCache::Identity> FileCrcCache::IdentityOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return Identity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size),
                    Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

void FileCrcCache::Load(const std::string& text) {
    entries_.clear();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Entry e;
        std::string path;
        // The path stands last because it may hold spaces: one separator is consumed and getline
        // takes the rest. A line that does not parse is skipped alone.
        if (!(fields >> e.crc >> e.identity.device >> e.identity.inode >> e.identity.size >> e.identity.modified >>
              e.identity.changed) ||
            fields.get() != ' ' || !std::getline(fields, path) || path.empty())
            continue;
        entries_[path] = e;
    }
    changed_ = false;
}

std::string FileCrcCache::Save() const {
    std::ostringstream out;
    for (const auto& [path, e] : entries_)
        out << e.crc << ' ' << e.identity.device << ' ' << e.identity.inode << ' ' << e.identity.size << ' '
            << e.identity.modified << ' ' << e.identity.changed << ' ' << path << '\n';
    return out.str();
}

void FileCrcCache::Remember(const std::wstring& path, uint32_t crc) {
    const std::string native = platform::PathToNative(path);
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, which IdentityOf then
    // turns down.
    const Fd fd(::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    const std::optional<Identity> identity = fd.get() >= 0 ? IdentityOf(fd.get()) : std::nullopt;
    if (!identity) return;
    entries_[native] = {*identity, crc};
    changed_ = true;
}

std::optional<uint32_t> FileCrcCache::Crc(const std::wstring& path) {
    const std::string native = platform::PathToNative(path);
    const Fd fd(::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    const std::optional<Identity> before = fd.get() >= 0 ? IdentityOf(fd.get()) : std::nullopt;
    auto it = entries_.find(native);
    if (!before) {
        if (it != entries_.end()) {
            entries_.erase(it);
            changed_ = true;
        }
        return std::nullopt;
    }
    if (it != entries_.end() && it->second.identity == *before) return it->second.crc;

    std::vector<unsigned char> block(kCrcBlockSize);
    uLong crc = crc32(0, nullptr, 0);
    for (;;) {
        const ssize_t n = ::read(fd.get(), block.data(), block.size());
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        crc = crc32(crc, block.data(), static_cast<uInt>(n));
    }
    // Written to while it was read: the checksum is of no one version, so it is not kept.
    // Nor is it for a file changed in the last seconds: time stamps advance in clock ticks,
    // and a second writing within the same tick would leave the identity as it is.
    if (IdentityOf(fd.get()) != before || std::time(nullptr) - before->changed / 1000000000 < kSettledSeconds)
        return static_cast<uint32_t>(crc);
    entries_[native] = {*before, static_cast<uint32_t>(crc)};
    changed_ = true;
    return static_cast<uint32_t>(crc);
}

}  // namespace library
