#pragma once
// SHA-1 of a stream of bytes, fed as the bytes pass by (a download as it arrives, a copy as
// it is written), so a large file is never read a second time to learn its digest.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Sha1Digest {
public:
    Sha1Digest();
    ~Sha1Digest();
    Sha1Digest(Sha1Digest&&) noexcept;
    Sha1Digest& operator=(Sha1Digest&&) noexcept;

    // Starts over, as for a new file.
    void Reset();
    void Update(const void* data, size_t size);
    void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
    // The digest of every byte since the last Reset, as 40 lower-case hex digits. The
    // stream may go on afterwards.
    std::string Hex() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The digest of an open file read from its start to its end; empty when a read fails.
std::string Sha1OfFd(int fd);

}  // namespace platform
