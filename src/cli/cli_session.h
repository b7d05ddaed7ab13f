#pragma once
// What every patchdesk-cli command needs first: the paths of the installation the program
// sits in (shared with patchdesk: same folder, database, Config.INI and log), the log, and
// the import of KbDir that a database upgrade runs.
#include <string>

#include "patchdb/row_selection.h"
#include "platform/folder_lock.h"

class CliSession {
public:
    CliSession();
    ~CliSession();
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;
};

// The installation's lock, taken by every command that writes (sync, download, import,
// install), so two of them never work on one database or one file at once. Held by another
// program: waits with a message on stderr, or with `noWait` fails. False with `error` set
// when the command must not go on.
bool LockInstallation(platform::FolderLock& lock, bool noWait, std::string& error);

// False with a message for the user when there is no patch database yet.
bool CatalogueExists(std::string& error);
// PatchList read afresh from the patch database, every row or the selected ones; false
// with a message for the user.
bool LoadCatalogue(std::string& error, const patchdb::RowSelection& selection = {});
// The message for a patch database that does not read.
std::string CatalogueReadError();

// "patchdesk-cli: <message>" on stderr; returns the exit status 1.
int Fail(const std::string& message);
// A usage error of a command; returns the exit status 2.
int UsageError(const std::string& command, const std::string& message);
