#include "platform/data_protection.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace platform {
namespace {

constexpr unsigned char kVersion = 1;
constexpr size_t kKeySize = 32, kNonceSize = 12, kTagSize = 16;
// The version byte alone could be confused with a plain password; the magic makes the
// protected form unambiguous.
const std::string kMagic = "PDK";

std::string KeyPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base = config && *config ? config : std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") + "/.config";
    return base + "/patchdesk/userkey";
}

bool ReadExact(int fd, unsigned char* out, size_t size) {
    size_t got = 0;
    while (got < size) {
        ssize_t n = read(fd, out + got, size - got);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// The user's key, made on first use. Creation is exclusive so two processes starting
// together agree on one key.
std::optional<std::string> UserKey() {
    const std::string path = KeyPath();
    unsigned char key[kKeySize];
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT) {
        std::string dir = path.substr(0, path.rfind('/'));
        mkdir(dir.substr(0, dir.rfind('/')).c_str(), 0700);
        mkdir(dir.c_str(), 0700);
        std::string temp = dir + "/userkey.XXXXXX";
        int t = mkstemp(temp.data());
        if (t < 0 || RAND_bytes(key, kKeySize) != 1 || write(t, key, kKeySize) != static_cast<ssize_t>(kKeySize)) {
            if (t >= 0) { close(t); unlink(temp.c_str()); }
            return std::nullopt;
        }
        fchmod(t, 0600);
        close(t);
        // link() fails when another process made the key first; then that key is used.
        link(temp.c_str(), path.c_str());
        unlink(temp.c_str());
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
    if (fd < 0) return std::nullopt;
    bool ok = ReadExact(fd, key, kKeySize);
    close(fd);
    if (!ok) return std::nullopt;
    return std::string(reinterpret_cast<char*>(key), kKeySize);
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* U(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* U(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

}  // namespace

std::string Base64Encode(const std::string& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(U(out), U(bytes), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::optional<std::string> Base64Decode(const std::string& text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    int n = EVP_DecodeBlock(U(out), U(text), static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    size_t pad = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : text.back() == '=' ? 1 : 0;
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}

bool IsProtectedUserData(const std::string& stored) {
    auto raw = Base64Decode(stored);
    return raw && raw->size() >= kMagic.size() + 1 + kNonceSize + kTagSize && raw->compare(0, kMagic.size(), kMagic) == 0 &&
           static_cast<unsigned char>((*raw)[kMagic.size()]) == kVersion;
}

std::optional<std::string> ProtectUserData(const std::string& plain) {
    auto key = UserKey();
    if (!key) return std::nullopt;
    std::string nonce(kNonceSize, '\0'), cipher(plain.size(), '\0'), tag(kTagSize, '\0');
    if (RAND_bytes(U(nonce), kNonceSize) != 1) return std::nullopt;
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0, fin = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, U(*key), U(nonce)) != 1 ||
        EVP_EncryptUpdate(ctx.get(), U(cipher), &len, U(plain), static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), U(cipher) + len, &fin) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, U(tag)) != 1)
        return std::nullopt;
    return Base64Encode(kMagic + static_cast<char>(kVersion) + nonce + cipher + tag);
}

std::optional<std::string> UnprotectUserData(const std::string& stored) {
    if (!IsProtectedUserData(stored)) return stored;
    std::string raw = *Base64Decode(stored);
    auto key = UserKey();
    if (!key) return std::nullopt;
    const size_t head = kMagic.size() + 1;
    std::string nonce = raw.substr(head, kNonceSize);
    std::string cipher = raw.substr(head + kNonceSize, raw.size() - head - kNonceSize - kTagSize);
    std::string tag = raw.substr(raw.size() - kTagSize);
    std::string plain(cipher.size(), '\0');
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0, fin = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, U(*key), U(nonce)) != 1 ||
        EVP_DecryptUpdate(ctx.get(), U(plain), &len, U(cipher), static_cast<int>(cipher.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, U(tag)) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), U(plain) + len, &fin) != 1)
        return std::nullopt;
    return plain;
}

}  // namespace platform
