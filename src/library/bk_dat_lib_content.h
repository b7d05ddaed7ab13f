#pragma once
// A library data file: an 80-byte "HLKB" header and a body holding the catalogue XML with
// every byte combined with the file's key byte by exclusive or.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class BkDatLibContent {
public:
    static constexpr size_t kHeaderSize = 80;
    static constexpr uint32_t kMagic = 0x424B4C48;  // "HLKB"

    virtual ~BkDatLibContent() = default;

    // Reads, checks and decodes the file; on failure the container holds no body.
    static bool Load(const std::wstring& path, BkDatLibContent& content);
    // The same checks and decoding for a file already in memory.
    static bool Decode(std::string_view file, BkDatLibContent& content);
    // The file that Load reads back as `body` (the publisher's side of the format).
    static std::string Encode(const std::string& body, unsigned char key);
    // Its header alone, for a writer that encodes the body piece by piece.
    static std::string EncodeHeader(uint32_t bodyLength, unsigned char key);

    // The decoded body followed by a zero byte (not counted in Length).
    const char* Body() const { return body_.empty() ? nullptr : body_.data(); }
    size_t Length() const { return body_.empty() ? 0 : body_.size() - 1; }
    // The same bytes for a parser that works in place.
    char* MutableBody() { return body_.empty() ? nullptr : body_.data(); }
    const unsigned char* Header() const { return header_; }

private:
    static bool ReadHeader(const unsigned char* header, uint64_t fileSize, uint64_t& bodyOffset, uint64_t& bodyLength);
    static void Unmask(char* bytes, size_t size, unsigned char key);

    unsigned char header_[kHeaderSize] = {};
    std::vector<char> body_;
};
