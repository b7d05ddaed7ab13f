#pragma once
// Protection of secrets stored for the current user (the proxy password): AES-256-GCM
// under a random per-user key kept in $XDG_CONFIG_HOME/patchdesk/userkey, by default
// $HOME/.config/patchdesk/userkey (made on first protection). The key counts only as a
// file of the user's with mode 0600 in a folder of the user's that nobody else can write;
// otherwise protection and its reverse are refused, and the key is never replaced. The
// stored text is Base64 of version, nonce, ciphertext and tag.
#include <optional>
#include <string>

namespace platform {

// Protected form of `plain`; nullopt when the key cannot be made or read.
std::optional<std::string> ProtectUserData(const std::string& plain);

// The clear text of a protected value. A value that is not in the protected form is a
// plain value stored before protection existed and is returned as it is; a protected
// value that does not decrypt (another user's key, damaged text) gives nullopt.
std::optional<std::string> UnprotectUserData(const std::string& stored);

// Why the latest protection or unprotection of this thread failed, for the user.
std::string UserKeyProblem();

// True when the text has the protected form (whether or not it decrypts here).
bool IsProtectedUserData(const std::string& stored);

std::string Base64Encode(const std::string& bytes);
std::optional<std::string> Base64Decode(const std::string& text);

}  // namespace platform
