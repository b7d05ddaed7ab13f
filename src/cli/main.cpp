// patchdesk-cli: the patch tool without its window, for servers without a desktop and
// for scripts. It shares the folder, database, Config.INI and log of patchdesk.
#include <cstdio>
#include <cstring>

#include "cli/download_command.h"
#include "cli/export_command.h"
#include "cli/import_command.h"
#include "cli/install_command.h"
#include "cli/list_command.h"
#include "cli/prune_command.h"
#include "cli/requests_command.h"
#include "cli/status_command.h"
#include "cli/sync_command.h"
#include "cli/verify_command.h"

namespace {

// Printed with fputs, so a percent sign needs no doubling here. A command added to the dispatch in
// main needs its line in this list as well.
const char kHelp[] =
    "Usage: patchdesk-cli COMMAND [OPTIONS]\n"
    "\n"
    "The offline patch tool without its window.\n"
    "\n"
    "Commands:\n"
    "  sync      bring the local patch catalogue up to date\n"
    "  list      list the patches (filters as in the window)\n"
    "  download  download patch files into the KB folder\n"
    "  import    take patch files fetched elsewhere from a folder\n"
    "  install   copy downloaded patches into the management center's patch store\n"
    "  verify    check the patch files on disk against their digests and sizes\n"
    "  export    write the catalogue and patch files to a medium for an offline server\n"
    "  requests  export the request list for a machine with a network (air gap)\n"
    "  prune     remove patch files the KB folder no longer needs\n"
    "  status    show how the installation stands: catalogue, requests, disk, nightly job\n"
    "\n"
    "'patchdesk-cli COMMAND --help' describes a command.\n";

}  // namespace

// The argument vector is handed on whole. In "patchdesk-cli list --format json" argv[1] is "list",
// so a command starts parsing its own options at index 2.
int main(int argc, char** argv) {
    // The argc test comes first because argv[1] is a null pointer when no argument is given. Help
    // that was asked for goes to stdout with status 0; a bare call gets the same text on stderr
    // with status 2, so a script does not take it for success.
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
        std::fputs(kHelp, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    // Names are compared exactly, case included, and the chosen command's return value becomes the
    // exit status.
    if (!std::strcmp(argv[1], "sync")) return RunSyncCommand(argc, argv);
    if (!std::strcmp(argv[1], "list")) return RunListCommand(argc, argv);
    if (!std::strcmp(argv[1], "download")) return RunDownloadCommand(argc, argv);
    if (!std::strcmp(argv[1], "import")) return RunImportCommand(argc, argv);
    if (!std::strcmp(argv[1], "install")) return RunInstallCommand(argc, argv);
    if (!std::strcmp(argv[1], "verify")) return RunVerifyCommand(argc, argv);
    if (!std::strcmp(argv[1], "export")) return RunExportCommand(argc, argv);
    if (!std::strcmp(argv[1], "requests")) return RunRequestsCommand(argc, argv);
    if (!std::strcmp(argv[1], "prune")) return RunPruneCommand(argc, argv);
    if (!std::strcmp(argv[1], "status")) return RunStatusCommand(argc, argv);
    // Reached when no name matched; status 2 is the one the commands use for wrong usage.
    std::fprintf(stderr, "patchdesk-cli: unknown command '%s'\nTry 'patchdesk-cli --help'.\n", argv[1]);
    return 2;
}
