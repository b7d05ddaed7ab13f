/*
 * Writes the installation's open requests to a file or to stdout. The arguments are checked in
 * full before the session is made and the catalogue loaded. The requested records then pass
 * through CollectRequests and RequestListJson into one string, which is written in a single call.
 */
#include "cli/requests_command.h"

#include <cstdio>
#include <cstring>

#include "cli/cli_session.h"
#include "cli/options.h"
#include "cli/request_list.h"
#include "cli/terminal.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

const char kHelp[] =
    "Usage: patchdesk-cli requests export FILE\n"
    "\n"
    "Writes the request list of this installation to FILE (\"-\" for stdout): the patches the\n"
    "management center's endpoints asked for that are not downloaded here, with their\n"
    "addresses, KB numbers, file names and sizes, and the requested addresses the catalogue\n"
    "does not know yet. On a machine with a network, 'patchdesk-cli download --requests\n"
    "FILE' downloads them and 'patchdesk-cli export DIR --requests FILE' writes them to a\n"
    "medium for 'patchdesk-cli sync --from DIR' and 'patchdesk-cli import DIR/patches' here.\n"
    "\n"
    "  --help    show this text\n"
    "\n"
    "Exit status: 0 written, 1 the catalogue or FILE cannot be read or written, 2 wrong usage.\n";

}  // namespace

int RunRequestsCommand(int argc, char** argv) {
    Options options({}, {});
    // Parsing starts at index 2, behind the program and command names, so the action "export" is
    // the first positional argument.
    if (!options.Parse(argc, argv, 2)) return UsageError("requests", options.error());
    if (options.Has("help")) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    const auto& args = options.Positional();
    if (args.empty() || args[0] != "export") return UsageError("requests", "the only action is 'export FILE'");
    if (args.size() != 2) return UsageError("requests", "name one file to write the request list to");
    CliSession session;
    // Requested rows are enough here, because CollectRequests skips every record without that
    // category.
    if (std::string error; !LoadCatalogue(error, patchdb::RowsWithCategory(kCategoryRequested))) return Fail(error);
    const std::vector<PatchRequest> requests = CollectRequests();
    const std::string json = RequestListJson(requests);
    // With "-" stdout carries the JSON alone; the summary below would follow it and spoil it for a
    // parser.
    if (args[1] == "-") {
        std::fwrite(json.data(), 1, json.size(), stdout);
        return 0;
    }
    if (!platform::WriteWholeFile(platform::Utf8ToWide(args[1]), json))
        return Fail("cannot write " + args[1] + ": " + std::strerror(errno));
    int64_t bytes = 0;
    // A request of unknown size counts as 0, so the sum covers known sizes only: 20000 and 0 give
    // 20000 for two requests.
    for (const PatchRequest& r : requests) bytes += r.size;
    term::Print(stdout, L"已写出 " + std::to_wstring(requests.size()) + L" 个请求（" + term::HumanSize(bytes) + L"）到 " +
                            term::Printable(platform::Utf8ToWide(args[1])) + L"\n");
    return 0;
}
