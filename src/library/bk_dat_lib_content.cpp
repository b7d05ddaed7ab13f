/*
 * Turns a library data file into its plain body and back. Load reads from a path and Decode from
 * memory; both pass the header through ReadHeader, which yields the body's offset and length, then
 * undo the masking with the key at header byte 48. They clear body_ first and fill it only once
 * every check has passed, so a failed call leaves no body, though header_ may already hold the
 * refused file's bytes. EncodeHeader writes the fields ReadHeader checks, and Encode appends the
 * masked body.
 */
#include "library/bk_dat_lib_content.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/folder.h"

namespace {

// Each byte is widened before its shift, as 0x80 or more moved up by 24 would not fit a signed
// int. The bytes 48 4C 4B 42 give 0x424B4C48 whatever the machine's byte order.
uint32_t ReadLe32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// All `size` bytes at `offset`; false when the file ends before them or cannot be read.
bool ReadFully(int fd, uint64_t offset, char* into, uint64_t size) {
    while (size > 0) {
        const ssize_t got = pread(fd, into, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        // Zero means the file ended early; without this test the loop would never finish.
        if (got <= 0) return false;
        into += got;
        offset += static_cast<uint64_t>(got);
        size -= static_cast<uint64_t>(got);
    }
    return true;
}

void WriteLe32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

// The body's place in a file of `fileSize` bytes, when the header describes a file this
// reader takes.
bool BkDatLibContent::ReadHeader(const unsigned char* h, uint64_t fileSize, uint64_t& bodyOffset, uint64_t& bodyLength) {
    if (ReadLe32(h) != kMagic) return false;
    const uint64_t totalSize = ReadLe32(h + 24);
    bodyOffset = ReadLe32(h + 36);
    bodyLength = ReadLe32(h + 40);
    // The fields are 32 bits wide but added as 64, so a large offset and length cannot wrap around
    // and pass.
    if (totalSize != fileSize || bodyOffset > fileSize || bodyOffset + bodyLength > fileSize) return false;
    return ReadLe32(h + 44) == 1;
}

void BkDatLibContent::Unmask(char* bytes, size_t size, unsigned char key) {
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) ^ key);
}

// The body is read straight into its place and decoded there: a data file of a million
// records is some hundreds of megabytes, and a second copy of it would double the peak.
bool BkDatLibContent::Load(const std::wstring& path, BkDatLibContent& content) {
    content.body_.clear();
    const int fd = open(platform::PathToNative(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    uint64_t bodyOffset = 0, bodyLength = 0;
    // The order matters: the size is known to cover a header before one is read, and the body
    // length is bounded by the file size before memory is taken for it.
    bool read = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) >= kHeaderSize &&
                ReadFully(fd, 0, reinterpret_cast<char*>(content.header_), kHeaderSize) &&
                ReadHeader(content.header_, static_cast<uint64_t>(st.st_size), bodyOffset, bodyLength);
    if (read) {
        // The extra zero byte also keeps the vector non-empty for a body of length 0, which Body()
        // would otherwise report as missing.
        std::vector<char> body(bodyLength + 1, '\0');
        read = ReadFully(fd, bodyOffset, body.data(), bodyLength);
        if (read) {
            Unmask(body.data(), bodyLength, content.header_[48]);
            content.body_ = std::move(body);
        }
    }
    close(fd);
    return read;
}

bool BkDatLibContent::Decode(std::string_view file, BkDatLibContent& content) {
    content.body_.clear();
    if (file.size() < kHeaderSize) return false;
    std::memcpy(content.header_, file.data(), kHeaderSize);
    uint64_t bodyOffset = 0, bodyLength = 0;
    if (!ReadHeader(content.header_, file.size(), bodyOffset, bodyLength)) return false;
    std::vector<char> body(bodyLength + 1, '\0');
    std::memcpy(body.data(), file.data() + bodyOffset, bodyLength);
    Unmask(body.data(), bodyLength, content.header_[48]);
    content.body_ = std::move(body);
    return true;
}

// For a body of 5 bytes the total is 85, the offset 80 and the length 5, which ReadHeader accepts
// for a file of 85 bytes.
std::string BkDatLibContent::EncodeHeader(uint32_t bodyLength, unsigned char key) {
    unsigned char header[kHeaderSize] = {};
    WriteLe32(header, kMagic);
    WriteLe32(header + 24, static_cast<uint32_t>(kHeaderSize + bodyLength));
    WriteLe32(header + 36, static_cast<uint32_t>(kHeaderSize));
    WriteLe32(header + 40, bodyLength);
    WriteLe32(header + 44, 1);
    header[48] = key;
    return std::string(reinterpret_cast<char*>(header), kHeaderSize);
}

std::string BkDatLibContent::Encode(const std::string& body, unsigned char key) {
    std::string out = EncodeHeader(static_cast<uint32_t>(body.size()), key);
    out.reserve(kHeaderSize + body.size());
    // Exclusive or is its own inverse: 0x41 with key 0x0F is stored as 0x4E, and Unmask turns it
    // back into 0x41.
    for (char c : body) out.push_back(static_cast<char>(c ^ static_cast<char>(key)));
    return out;
}
