#pragma once
// The per-user folder for the objects other processes of the same user reach by name: the
// log switches, the single-instance lock and its activation socket. Only this user may
// create, replace or remove names in it, so what is found there was put there by this user.
#include <optional>
#include <string>

namespace platform {

// $XDG_RUNTIME_DIR when it is a real folder of this user that nobody else may write;
// otherwise $TMPDIR (else /tmp) + "/patchdesk-<uid>", made with mode 0700 and used only
// when it is a real folder of this user with exactly that mode. nullopt, with the reason
// in why, when neither can be trusted.
std::optional<std::string> UserRuntimeDir(std::string& why);

// Opens path (flags as for open, plus O_CREAT's mode 0600) without following a link and
// keeps it only when it is a regular file of this user; -1 otherwise, with the reason in
// why. errno stays that of the open when the open itself fails.
int OpenOwnFile(const std::string& path, int flags, std::string& why);

}  // namespace platform
