/*
 * Keeps one descriptor and its temporary name from Open to Commit, with Write and WriteAt filling
 * the file between them. A failed write sets failed_, which makes later writes return false and
 * Commit refuse the file. Discard clears up whatever Commit did not finish, from both the
 * destructor and the next Open. ReadInPieces stands apart and pushes a file through a callback.
 */
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/data_folder.h"
#include "platform/files.h"
#include "platform/folder.h"
#include "platform/text.h"

namespace patchlib {

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Open(const std::string& path, std::string& error) {
    Discard();
    path_ = path;
    // The temporary sits in the target's own folder, as in "lib/a.dat.part" for "lib/a.dat",
    // because rename cannot cross file systems.
    temp_ = path + ".part";
    failed_ = false;
    if (!platform::MakeSureDirectoryPathExists(platform::Utf8ToWide(path))) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    unlink(temp_.c_str());  // left by a run that was interrupted
    fd_ = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, platform::NewFileMode());
    if (fd_ < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool OutputFile::Write(std::string_view bytes) {
    if (fd_ < 0 || failed_) return false;
    failed_ = !platform::WriteAllTo(fd_, bytes.data(), bytes.size());
    return !failed_;
}

bool OutputFile::WriteAt(uint64_t offset, std::string_view bytes) {
    if (fd_ < 0 || failed_) return false;
    // pwrite may take only part: if 60 of 100 bytes at offset 0 go out, the next pass writes 40 at
    // offset 60. It leaves the file position alone, so a later Write still appends.
    while (!bytes.empty()) {
        const ssize_t n = pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

bool OutputFile::Commit(std::string& error) {
    if (fd_ < 0) {
        error = "cannot write " + path_;
        return false;
    }
    // The umask must not narrow the mode files of the tree are given.
    bool ok = !failed_ && fchmod(fd_, platform::NewFileMode()) == 0;
    int saved = errno;
    // Some file systems report a failed write only at close, so this result counts too. An earlier
    // error keeps its own errno in saved.
    if (close(fd_) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    fd_ = -1;
    if (ok && rename(temp_.c_str(), path_.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        unlink(temp_.c_str());
        error = "cannot write " + path_ + ": " + std::strerror(saved);
    }
    temp_.clear();
    return ok;
}

void OutputFile::Discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
}

// The view given to sink points into a reused block, so sink must copy what it keeps. An empty
// file succeeds without a call to sink.
bool ReadInPieces(const std::string& path, const std::function<bool(std::string_view)>& sink) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string block(1 << 20, '\0');
    bool ok = true;
    for (;;) {
        const ssize_t n = read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (!sink(std::string_view(block.data(), static_cast<size_t>(n)))) {
            ok = false;
            break;
        }
    }
    close(fd);
    return ok;
}

}  // namespace patchlib
