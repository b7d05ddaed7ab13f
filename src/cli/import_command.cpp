/*
 * Runs the import command: it checks the arguments, locks the installation, opens the session and
 * then vets the folder before a file is copied. A folder that is a medium's patch folder must
 * first match its manifest, and the catalogue records for the file names must be loaded before the
 * shared install logic does the import. That logic reports back in two ways: the number imported
 * arrives through a callback object, and the refused files are read from the logic afterwards.
 * Both decide what is printed, but the refused files alone decide between exit status 0 and 1 at
 * the end.
 */
#include "cli/import_command.h"

#include <cstdio>

#include "cli/catalogue_selection.h"
#include "cli/cli_session.h"
#include "cli/medium.h"
#include "cli/options.h"
#include "cli/terminal.h"
#include "download/folder_files.h"
#include "download/nuv_patch_install_logic.h"
#include "download/nuv_patch_update_callback.h"
#include "download/patch_file_check.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

const char kHelp[] =
    "Usage: patchdesk-cli import FOLDER\n"
    "\n"
    "Copies the patch files of FOLDER (not of its sub-folders) into the KB folder beside the\n"
    "program and marks their patches downloaded, as the window's \"导入补丁库\" does. Files\n"
    "whose name is no patch of the catalogue are left alone; a file already in the KB folder\n"
    "is never overwritten, unless it cannot be the patch itself. An empty file, a file of\n"
    "another size than the catalogue gives, and a file whose name carries a SHA-1 digest (the\n"
    "40 hex digits after the last \"_\") that its content does not have are not imported.\n"
    "The patches folder of a medium is first checked whole against the medium's manifest.\n"
    "\n"
    "  --no-wait  when another program works on this installation, exit with 1 at once\n"
    "             instead of waiting for it\n"
    "\n"
    "Exit status: 0 done, 1 the folder or the catalogue cannot be read or a file was not\n"
    "imported for one of those reasons, or FOLDER is the patches folder of a medium\n"
    "('patchdesk-cli export') whose files do not match its manifest, 2 wrong usage.\n";

// True unless `folder` is the "patches" folder of a medium whose files differ from its
// manifest (each difference is printed).
bool CheckedMediumFolder(const std::string& folder, std::string& error) {
    // Trailing slashes go first, or the last path component would be empty and a medium's folder
    // would pass unchecked. "/mnt/m/x/" becomes "/mnt/m/x", with parent "/mnt/m/" and last
    // component "x".
    std::wstring path = platform::Utf8ToWide(folder);
    while (path.size() > 1 && path.back() == L'/') path.pop_back();
    const size_t slash = path.rfind(L'/');
    const std::wstring parent = slash == std::wstring::npos ? L"./" : path.substr(0, slash + 1);
    // Without a slash, rfind gives npos and npos + 1 wraps to 0, so the whole path is compared. A
    // folder of another name, or one with no manifest beside it, counts as an ordinary folder and
    // passes.
    if (path.substr(slash + 1) != kMediumPatches || !platform::PathExists(parent + kManifestName)) return true;
    const std::vector<std::string> problems = CheckMedium(parent, error);
    for (const std::string& problem : problems) std::fprintf(stderr, "patchdesk-cli: %s\n", problem.c_str());
    // An error set by CheckMedium itself is kept; the general message is used when the check ran
    // and found differences.
    if (error.empty() && !problems.empty())
        error = "the medium " + platform::WideToUtf8(parent) + " does not match its manifest; nothing was imported";
    return error.empty();
}

class ImportReporter : public INuvPatchUpdateCallback {
public:
    int OnDownloadNotify(int, DownloadEventBlock*, int) override { return 1; }
    int OnInstallNotify(int code, InstallEventBlock* block) override {
        if (code == kImportEnded && block) imported_ = block->value;
        return 0;
    }
    int OnSynchronNotify(int, SyncProgressBlock*) override { return 0; }
    // Stays 0 when no end event with a block arrives, so the summary then says 0 patches.
    int imported_ = 0;
};

}  // namespace

int RunImportCommand(int argc, char** argv) {
    Options options({}, {"no-wait"});
    if (!options.Parse(argc, argv, 2)) return UsageError("import", options.error());
    if (options.Has("help")) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (options.Positional().size() != 1) return UsageError("import", "name one folder to import from");
    const std::string folder = options.Positional()[0];

    // Declared before the session, so it is destroyed after it: the installation stays locked
    // until the session is gone.
    platform::FolderLock lock;
    if (std::string error; !LockInstallation(lock, options.Has("no-wait"), error)) return Fail(error);
    CliSession session;
    if (!platform::IsDirectory(platform::Utf8ToWide(folder))) return Fail("no folder '" + folder + "'");
    // The patch folder of a medium is taken only as its manifest describes it.
    if (std::string error; !CheckedMediumFolder(folder, error)) return Fail(error);
    // The records of the folder's files, looked up by their names.
    if (std::string error; !LoadRecordsOfFiles(ListPlainFileNames(platform::Utf8ToWide(folder)), error)) return Fail(error);

    ImportReporter reporter;
    auto& logic = NuvPatchInstallLogic::Instance();
    logic.SetCallback(&reporter);
    logic.ImportPatch(platform::Utf8ToWide(folder));
    // The reporter lives on this stack frame, so the shared instance must let go of it before the
    // function returns.
    logic.SetCallback(nullptr);
    for (const RefusedImport& refused : logic.RefusedImports())
        term::Print(stdout, term::Printable(refused.name) + L"  " + PatchFileFaultText(refused.check) + L"，未导入\n");
    wchar_t text[64];
    std::swprintf(text, 64, L"已导入%d个补丁\n", reporter.imported_);
    term::Print(stdout, text);
    // One refused file is enough for status 1, even when others were imported.
    return logic.RefusedImports().empty() ? 0 : 1;
}
