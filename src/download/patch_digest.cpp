/*
 * Reads the SHA-1 that a file name claims and compares it with one computed from the file's bytes;
 * an empty string stands for "no digest" throughout.
 */
#include "download/patch_digest.h"

#include <unistd.h>

#include <cwctype>

#include "platform/sha1_digest.h"

std::string DigestInFileName(std::wstring_view name) {
    const size_t underscore = name.rfind(L'_');
    if (underscore == std::wstring_view::npos) return {};
    std::wstring_view rest = name.substr(underscore + 1);
    const size_t dot = rest.find(L'.');
    if (dot != std::wstring_view::npos) rest = rest.substr(0, dot);
    if (rest.size() != 40) return {};
    std::string digest;
    digest.reserve(40);
    for (wchar_t c : rest) {
        // Non-ASCII characters are refused so that the cast to char loses nothing.
        if (!std::iswxdigit(static_cast<wint_t>(c)) || c > 0x7f) return {};
        digest += static_cast<char>(std::towlower(static_cast<wint_t>(c)));
    }
    return digest;
}

std::string DigestOfFile(const platform::Folder& folder, const std::wstring& name) {
    const int fd = folder.OpenRegular(name);
    if (fd < 0) return {};
    std::string digest = platform::Sha1OfFd(fd);
    close(fd);
    return digest;
}

DigestCheck CheckDigest(std::wstring_view name, const std::string& actual) {
    const std::string expected = DigestInFileName(name);
    // An unreadable file arrives as an empty `actual` and counts as Mismatch, but only when the
    // name carries a digest.
    if (expected.empty()) return DigestCheck::NoDigest;
    return actual == expected ? DigestCheck::Match : DigestCheck::Mismatch;
}
