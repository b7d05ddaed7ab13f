#include "library/bk_dat_lib_content.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/folder.h"

namespace {

uint32_t ReadLe32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void WriteLe32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

bool BkDatLibContent::Load(const std::wstring& path, BkDatLibContent& content) {
    content.body_.clear();
    const int fd = open(platform::PathToNative(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    const std::optional<std::string> bytes = platform::ReadAndClose(fd);
    return bytes && Decode(*bytes, content);
}

bool BkDatLibContent::Decode(std::string_view file, BkDatLibContent& content) {
    content.body_.clear();
    const uint64_t fileSize = file.size();
    if (fileSize < kHeaderSize) return false;
    std::memcpy(content.header_, file.data(), kHeaderSize);
    const unsigned char* h = content.header_;
    if (ReadLe32(h) != kMagic) return false;
    const uint64_t totalSize = ReadLe32(h + 24);
    const uint64_t bodyOffset = ReadLe32(h + 36);
    const uint64_t bodyLength = ReadLe32(h + 40);
    if (totalSize != fileSize || bodyOffset > fileSize || bodyOffset + bodyLength > fileSize) return false;
    if (ReadLe32(h + 44) != 1) return false;

    std::vector<char> body(bodyLength + 1, '\0');
    const char key = static_cast<char>(h[48]);
    for (uint64_t i = 0; i < bodyLength; ++i) body[i] = static_cast<char>(file[bodyOffset + i] ^ key);
    content.body_ = std::move(body);
    return true;
}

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
    for (char c : body) out.push_back(static_cast<char>(c ^ static_cast<char>(key)));
    return out;
}
