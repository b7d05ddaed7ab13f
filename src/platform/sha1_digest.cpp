/*
 * Feeds bytes to an OpenSSL digest context and writes the result as hex. The constructor already
 * calls Reset, so Update may follow at once, and Sha1OfFd runs the same class over a descriptor
 * block by block.
 */
#include "platform/sha1_digest.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform {

struct Sha1Digest::State {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(ctx); }
};

Sha1Digest::Sha1Digest() : state_(std::make_unique<State>()) { Reset(); }
// Defaulted here because unique_ptr needs the complete State to delete it.
Sha1Digest::~Sha1Digest() = default;
Sha1Digest::Sha1Digest(Sha1Digest&&) noexcept = default;
// A moved-from digest has no State and must be assigned to before further use.
Sha1Digest& Sha1Digest::operator=(Sha1Digest&&) noexcept = default;

void Sha1Digest::Reset() { EVP_DigestInit_ex(state_->ctx, EVP_sha1(), nullptr); }

void Sha1Digest::Update(const void* data, size_t size) {
    if (size > 0) EVP_DigestUpdate(state_->ctx, data, size);
}

std::string Sha1Digest::Hex() const {
    // Finishing consumes the context, so a copy is finished and the stream can go on.
    EVP_MD_CTX* copy = EVP_MD_CTX_new();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    const bool ok = copy && EVP_MD_CTX_copy_ex(copy, state_->ctx) == 1 && EVP_DigestFinal_ex(copy, digest, &size) == 1;
    EVP_MD_CTX_free(copy);
    if (!ok) return {};
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        // High half first: 0xa5 gives "a5".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

// Reading begins at the descriptor's current offset, and the descriptor stays open.
std::string Sha1OfFd(int fd) {
    Sha1Digest digest;
    std::vector<char> buf(1 << 17);
    for (;;) {
        ssize_t n = read(fd, buf.data(), buf.size());
        // A signal arrived before any data was read, so the read is repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {};
        if (n == 0) break;
        digest.Update(buf.data(), static_cast<size_t>(n));
    }
    return digest.Hex();
}

}  // namespace platform
