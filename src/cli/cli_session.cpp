/*
 * Prepares what a command shares with the window program, and offers the steps that commands build
 * on: checking for and loading the patch database, taking the installation's lock, and wording
 * failures. Constructing a CliSession starts the log, initializes the configuration and applies
 * the network settings; its destructor stops the log. Most failures come back as false with a
 * text, which Fail prints before returning the exit status.
 */
#include "cli/cli_session.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "download/net_settings.h"
#include "download/nuv_patch_download_logic.h"
#include "download/nuv_patch_install_logic.h"
#include "library/nuv_patch_library_logic.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "platform/data_folder.h"
#include "platform/files.h"
#include "platform/text.h"
#include "shell/log_writer.h"
#include "shell/nuv_global_config.h"

CliSession::CliSession() {
    platform::ShareDataWithGroup();
    // The log starts first, so that the configuration's own failures are in it.
    LogWriter::Instance().Start(platform::DataDir() + L"Patchdesk.log");
    NuvGlobalConfig::Instance().Initialize();
    NuvPatchInstallLogic::RegisterImportStep();
    // The network settings the window would hand over: the proxy for both downloading
    // logics and the certificate authorities for every downloader.
    NuvPatchLibraryLogic::RegisterNetOptionsReceiver();
    NuvPatchDownloadLogic::RegisterNetOptionsReceiver();
    // Applied after both receivers are registered, so that they are there to take the settings. A
    // problem with the proxy password is a warning and the session goes on without it.
    const NetSettings net = ApplyNetSettings(NetSettingsPath());
    if (!net.PasswordProblem.empty())
        std::fprintf(stderr, "patchdesk-cli: warning: the proxy password of setting.ini is not used: %s\n",
                     net.PasswordProblem.c_str());
}

CliSession::~CliSession() { LogWriter::Instance().Stop(); }

bool CatalogueExists(std::string& error) {
    const std::wstring db = NuvGlobalConfig::Instance().LocalDbPath();
    if (platform::FileOpenable(db)) return true;
    error = "no patch database at " + platform::WideToUtf8(db) + "; run 'patchdesk-cli sync' first";
    return false;
}

bool LoadCatalogue(std::string& error, const patchdb::RowSelection& selection) {
    const std::wstring db = NuvGlobalConfig::Instance().LocalDbPath();
    if (!CatalogueExists(error)) return false;
    // Emptied once the database is known to exist, so a missing one leaves the former records in
    // place. Pointers to records taken from the list earlier must not be used past this line.
    patchdb::PatchList().clear();
    if (patchdb::GetPatchListFromLocalDB(db, selection) != 0) {
        error = CatalogueReadError();
        return false;
    }
    return true;
}

std::string CatalogueReadError() {
    return "cannot read the patch database " + platform::WideToUtf8(NuvGlobalConfig::Instance().LocalDbPath()) +
           " (see Patchdesk.log)";
}

bool LockInstallation(platform::FolderLock& lock, bool noWait, std::string& error) {
    const std::string dir = platform::WideToUtf8(platform::DataDir());
    // Take's second argument asks whether to wait, hence the negated noWait. The callback tells
    // the user why the command seems to hang, and flushes so that the message is out before the
    // wait.
    switch (lock.Take(platform::DataDir(), !noWait, [&dir] {
        std::fprintf(stderr, "patchdesk-cli: another program is working on this installation (%s); waiting for it to finish\n",
                     dir.c_str());
        std::fflush(stderr);
    })) {
        case platform::FolderLock::Outcome::Taken:
            return true;
        case platform::FolderLock::Outcome::Busy:
            error = "another program is working on this installation (" + dir + "); not waiting (--no-wait)";
            return false;
        case platform::FolderLock::Outcome::Failed:
            break;
    }
    error = "cannot take the lock of this installation (" + dir + "Patchdesk.lock): " + std::strerror(errno);
    return false;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "patchdesk-cli: %s\n", message.c_str());
    return 1;
}

int UsageError(const std::string& command, const std::string& message) {
    std::fprintf(stderr, "patchdesk-cli %s: %s\nTry 'patchdesk-cli %s --help'.\n", command.c_str(), message.c_str(),
                 command.c_str());
    // Status 2 sets wrong usage apart from the 1 that Fail returns for a command that was
    // understood but could not be done.
    return 2;
}
