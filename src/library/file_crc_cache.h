#pragma once
// CRC-32 of the installed data files, remembered from one run to the next. A data file of a
// large library holds hundreds of megabytes, and every synchronization needs its checksum
// twice (against the file list, and for the stamp of what was read): a file that is still
// the one whose checksum was computed is not read again. "Still the one" is its device,
// inode, size, modification and change time; the change time cannot be set back by a
// program, so any writing of the file since shows.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace library {

class FileCrcCache {
public:
    // The text Save wrote; anything else leaves the cache empty.
    void Load(const std::string& text);
    std::string Save() const;
    // True when a checksum was computed or a file was found gone since Load.
    bool Changed() const { return changed_; }

    // The file's CRC-32: remembered, or read now; nullopt when it cannot be read.
    std::optional<uint32_t> Crc(const std::wstring& path);
    // Takes `crc` for the file as it is now: one this program has just written whole and
    // checked, which no one else writes within the moment that follows.
    void Remember(const std::wstring& path, uint32_t crc);

private:
    struct Identity {
        uint64_t device = 0, inode = 0, size = 0;
        int64_t modified = 0, changed = 0;  // nanoseconds
        bool operator==(const Identity&) const = default;
    };
    struct Entry {
        Identity identity;
        uint32_t crc = 0;
    };
    static std::optional<Identity> IdentityOf(int fd);

    std::unordered_map<std::string, Entry> entries_;  // by UTF-8 path
    bool changed_ = false;
};

}  // namespace library
