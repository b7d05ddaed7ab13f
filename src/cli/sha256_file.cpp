/*
 * Computes SHA-256 digests as hex text, of bytes handed over piece by piece or of a whole file.
 * The OpenSSL context sits behind the State pointer, which keeps OpenSSL types out of the header.
 * Sha256OfFile streams through one digest, so its memory use does not grow with the file.
 */
#include "cli/sha256_file.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

struct Sha256::State {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) { EVP_DigestInit_ex(state_->ctx, EVP_sha256(), nullptr); }
Sha256::~Sha256() = default;

void Sha256::Update(const void* data, size_t size) {
    if (size > 0) EVP_DigestUpdate(state_->ctx, data, size);
}

std::string Sha256::Hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(state_->ctx, digest, &size) != 1) return {};
    // A finished context takes no more data; starting it again lets the object digest a new
    // stream.
    EVP_DigestInit_ex(state_->ctx, EVP_sha256(), nullptr);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        // High half first: byte 0xAF gives "af".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

bool Sha256OfFile(const platform::Folder& folder, const std::wstring& name, std::string& hex, uint64_t& size) {
    const int fd = folder.OpenRegular(name);
    if (fd < 0) return false;
    Sha256 digest;
    std::vector<char> buf(1 << 17);
    size = 0;
    bool ok = true;
    for (;;) {
        const ssize_t n = read(fd, buf.data(), buf.size());
        // An interrupted read delivered nothing and is repeated; 0 is the end of the file.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        digest.Update(buf.data(), static_cast<size_t>(n));
        size += static_cast<uint64_t>(n);
    }
    close(fd);
    // hex is set only on success, while size holds the bytes read so far even after a failure.
    if (ok) hex = digest.Hex();
    return ok;
}
