#pragma once
// The publisher's files in pieces: a file of the tree is written under a temporary name and
// renamed into place only when complete, so a server never hands out half a file; an input
// is read in blocks.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace patchlib {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // an uncommitted file is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Makes the missing folders of `path` and starts the file; false with `error` set.
    bool Open(const std::string& path, std::string& error);
    bool Write(std::string_view bytes);
    // Overwrites bytes already written (a header known only at the end).
    bool WriteAt(uint64_t offset, std::string_view bytes);
    // Puts the finished file in place; false with `error` set.
    bool Commit(std::string& error);

private:
    void Discard();

    std::string path_;
    std::string temp_;
    int fd_ = -1;
    bool failed_ = false;
};

// Hands the content of a file to `sink` in blocks; false when it cannot be read or the sink
// stops.
bool ReadInPieces(const std::string& path, const std::function<bool(std::string_view)>& sink);

}  // namespace patchlib
