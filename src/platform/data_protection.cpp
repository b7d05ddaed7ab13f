/*
 * Turns a secret into text that can be stored, and back, with a key read from the user's key file
 * on each call. Protecting may create that file; the way back only reads it, and first checks
 * whether the text has the protected form at all. A refusal by the key checks or by decryption
 * leaves its reason in a variable of the calling thread, so UserKeyProblem has to be asked on the
 * same thread, before the next call there replaces the reason.
 */
#include "platform/data_protection.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {
namespace {

// Stored as the byte after the magic. IsProtectedUserData compares it, so raising it would make
// values already stored count as plain text.
constexpr unsigned char kVersion = 1;
constexpr size_t kKeySize = 32, kNonceSize = 12, kTagSize = 16;
// The version byte alone could be confused with a plain password; the magic makes the
// protected form unambiguous.
const std::string kMagic = "PDK";

thread_local std::string g_problem;

// Returning nullopt_t lets a function with any optional result record its reason and fail in one
// statement.
std::nullopt_t Refuse(std::string problem) {
    g_problem = std::move(problem);
    return std::nullopt;
}

// The folder of the key: $XDG_CONFIG_HOME/patchdesk, or $HOME/.config/patchdesk. Without
// either there is no place that belongs to the user alone, and no key.
std::optional<std::string> KeyFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative value counts as unset, because it would make the key's place depend on the
    // working directory.
    if (config && config[0] == '/') return std::string(config) + "/patchdesk";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.config/patchdesk";
    return Refuse("no folder for the key that protects stored passwords: neither HOME nor XDG_CONFIG_HOME is set");
}

bool MakeFolders(const std::string& dir) {
    // Makes each parent before its child: for "/a/b" the loop stops at 2 and 4 and makes "/a",
    // then "/a/b". Folders that exist keep their modes, which is why UserKey checks the last one
    // itself.
    for (size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos < dir.size() && dir[pos] != '/') continue;
        if (mkdir(dir.substr(0, pos).c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// A read may return fewer bytes than asked, so it repeats until `size` is reached; an early end of
// file counts as failure.
bool ReadExact(int fd, unsigned char* out, size_t size) {
    size_t got = 0;
    while (got < size) {
        ssize_t n = read(fd, out + got, size - got);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// A new key under a temporary name, then linked to its name: link() fails when another
// process made the key first, and then that key is used.
void MakeKey(int dirFd) {
    unsigned char key[kKeySize];
    if (RAND_bytes(key, kKeySize) != 1) return;
    const std::string temp = "userkey." + std::to_string(getpid()) + ".new";
    // A file left by a stopped process with the same number would make O_EXCL fail.
    unlinkat(dirFd, temp.c_str(), 0);
    int t = openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (t < 0) return;
    // The umask can take bits from the mode given to openat, so the mode is set again. The key
    // gets its final name only after all 32 bytes are written and the file is closed without
    // error.
    bool ok = fchmod(t, 0600) == 0 && write(t, key, kKeySize) == static_cast<ssize_t>(kKeySize);
    ok = close(t) == 0 && ok;
    if (ok) linkat(dirFd, temp.c_str(), dirFd, "userkey", 0);
    // Removes only the temporary name; a key that was linked lives on as "userkey".
    unlinkat(dirFd, temp.c_str(), 0);
}

// The user's key. It is trusted only in a folder of the user's that nobody else can
// write, owned by the user and readable by nobody else; anything else is refused with the
// reason, never replaced: a new key would leave every stored password undecryptable.
// `create` makes a missing key (to protect a value, not to read one).
std::optional<std::string> UserKey(bool create) {
    const auto folder = KeyFolder();
    if (!folder) return std::nullopt;
    if (create && !MakeFolders(*folder))
        return Refuse("cannot make the key folder " + *folder + ": " + std::strerror(errno));
    const uid_t me = geteuid();
    int dirFd = open(folder->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0 && errno == ENOENT) return Refuse("there is no key for protected passwords (" + *folder + "/userkey); enter the password again");
    if (dirFd < 0) return Refuse("the key folder " + *folder + " cannot be opened (a link?): " + std::strerror(errno));
    struct stat st;
    // The open descriptor is checked, not the path, and the key is then opened relative to it, so
    // the folder checked is the folder used.
    if (fstat(dirFd, &st) != 0 || st.st_uid != me || (st.st_mode & 022) != 0) {
        close(dirFd);
        return Refuse("the key folder " + *folder + " must belong to you and be writable by you alone (chmod 700)");
    }
    // O_NONBLOCK keeps the open from waiting if the name is a pipe; the regular file test below
    // then refuses it.
    int fd = openat(dirFd, "userkey", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create) {
        MakeKey(dirFd);
        fd = openat(dirFd, "userkey", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    }
    // Saved first, because close may change errno.
    const int openError = errno;
    close(dirFd);
    const std::string path = *folder + "/userkey";
    if (fd < 0 && openError == ENOENT) return Refuse("there is no key for protected passwords (" + path + "); enter the password again");
    if (fd < 0) return Refuse("the key " + path + " cannot be opened (a link?): " + std::strerror(openError));
    unsigned char key[kKeySize];
    // Mask 077 refuses any right for group or others: 0600 passes, 0640 does not.
    bool sound = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == me && (st.st_mode & 077) == 0 &&
                 st.st_size == static_cast<off_t>(kKeySize);
    const bool read = sound && ReadExact(fd, key, kKeySize);
    close(fd);
    if (!sound) return Refuse("the key " + path + " must be a file of 32 bytes that belongs to you with mode 0600; it is left as it is");
    if (!read) return Refuse("the key " + path + " cannot be read");
    g_problem.clear();
    return std::string(reinterpret_cast<char*>(key), kKeySize);
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* U(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* U(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

}  // namespace

std::string Base64Encode(const std::string& bytes) {
    // EVP_EncodeBlock also writes a closing zero byte, hence the extra one: 4 bytes need 9, and
    // the resize leaves 8 characters.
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
    // "TQ==" decodes to 3 bytes, 2 of them padding, so 1 is left.
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}

bool IsProtectedUserData(const std::string& stored) {
    auto raw = Base64Decode(stored);
    // The smallest protected value has 3 + 1 + 12 + 16 = 32 bytes, which is an empty secret.
    return raw && raw->size() >= kMagic.size() + 1 + kNonceSize + kTagSize && raw->compare(0, kMagic.size(), kMagic) == 0 &&
           static_cast<unsigned char>((*raw)[kMagic.size()]) == kVersion;
}

std::string UserKeyProblem() { return g_problem; }

std::optional<std::string> ProtectUserData(const std::string& plain) {
    auto key = UserKey(true);
    if (!key) return std::nullopt;
    // GCM does not pad, so the cipher text is as long as the plain text. The nonce must be new for
    // each encryption, since repeating one under the same key breaks GCM.
    std::string nonce(kNonceSize, '\0'), cipher(plain.size(), '\0'), tag(kTagSize, '\0');
    if (RAND_bytes(U(nonce), kNonceSize) != 1) return std::nullopt;
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0, fin = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, U(*key), U(nonce)) != 1 ||
        EVP_EncryptUpdate(ctx.get(), U(cipher), &len, U(plain), static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), U(cipher) + len, &fin) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, U(tag)) != 1)
        return std::nullopt;
    // UnprotectUserData cuts by these positions, so the order must match there. A secret of 5
    // bytes gives 37 bytes, or 52 characters of Base64.
    return Base64Encode(kMagic + static_cast<char>(kVersion) + nonce + cipher + tag);
}

std::optional<std::string> UnprotectUserData(const std::string& stored) {
    if (!IsProtectedUserData(stored)) return stored;
    std::string raw = *Base64Decode(stored);
    auto key = UserKey(false);
    if (!key) return std::nullopt;
    const size_t head = kMagic.size() + 1;
    std::string nonce = raw.substr(head, kNonceSize);
    // What lies between nonce and tag: 37 - 4 - 12 - 16 = 5 bytes.
    std::string cipher = raw.substr(head + kNonceSize, raw.size() - head - kNonceSize - kTagSize);
    std::string tag = raw.substr(raw.size() - kTagSize);
    std::string plain(cipher.size(), '\0');
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0, fin = 0;
    // The tag has to be set before the final call, which is where GCM verifies it; until that
    // succeeds the decrypted bytes are unproven and must not be returned.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, U(*key), U(nonce)) != 1 ||
        EVP_DecryptUpdate(ctx.get(), U(plain), &len, U(cipher), static_cast<int>(cipher.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, U(tag)) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), U(plain) + len, &fin) != 1)
        return Refuse("a protected password does not decrypt with this user's key (another user's, or damaged); enter it again");
    return plain;
}

}  // namespace platform
