/*
 * Parses the options, settles the filter and the output format, then prints catalogue records
 * along one of two paths. When the selection covers the whole catalogue, records are streamed from
 * the database straight into a RecordPrinter. Otherwise the selected rows are loaded into the
 * shared patch list first and PrintRecords prints from there. Wrong usage returns before the
 * session starts.
 */
#include "cli/list_command.h"

#include <cstdio>

#include "cli/catalogue_selection.h"
#include "cli/cli_session.h"
#include "cli/filter_options.h"
#include "cli/options.h"
#include "cli/record_output.h"
#include "cli/terminal.h"
#include "patchdb/filter_criteria.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "patchdb/patch_views.h"
#include "platform/files.h"
#include "platform/text.h"
#include "shell/nuv_global_config.h"

namespace {

// This text is a printf format: its %s takes the filter options' help, and a literal percent sign
// added here must be doubled.
const char kHelp[] =
    "Usage: patchdesk-cli list [OPTIONS]\n"
    "\n"
    "Lists the patches that are not downloaded yet, through the same filter as the window's\n"
    "\"未下载\" tab, newest first; or, with --downloaded, the downloaded ones.\n"
    "\n"
    "%s"
    "  --downloaded            the downloaded patches instead (the filter does not apply)\n"
    "  --format table|tsv|json table (default), tab-separated values or JSON\n"
    "  --help                  show this text\n"
    "\n"
    "Exit status: 0 success, 1 the patch database cannot be read, 2 wrong usage.\n";

}  // namespace

int RunListCommand(int argc, char** argv) {
    std::set<std::string> valued = kFilterValueOptions, flags = kFilterFlagOptions;
    valued.insert("format");
    flags.insert("downloaded");
    Options options(valued, flags);
    if (!options.Parse(argc, argv, 2)) return UsageError("list", options.error());
    if (options.Has("help")) {
        std::printf(kHelp, kFilterOptionsHelp);
        return 0;
    }
    if (!options.Positional().empty()) return UsageError("list", "unexpected argument '" + options.Positional()[0] + "'");

    patchdb::FilterCriteria criteria = patchdb::GetFilterCriteria();
    // Filter options are checked even with --downloaded, which then ignores them, so a wrong
    // filter value is still wrong usage.
    if (std::string error; !FilterCriteriaFromOptions(options, criteria, error)) return UsageError("list", error);
    RecordFormat format = RecordFormat::Table;
    if (auto f = options.Value("format")) {
        if (*f == "tsv") format = RecordFormat::Tsv;
        else if (*f == "json") format = RecordFormat::Json;
        else if (*f != "table") return UsageError("list", "--format takes table, tsv or json, not '" + *f + "'");
    }

    CliSession session;
    const patchdb::RowSelection selection =
        options.Has("downloaded") ? patchdb::RowsWithState(kStateDownloaded) : SelectionOfCriteria(criteria);
    const int width = term::IsTerminal(stdout) ? term::Width() : 160;
    if (!options.Has("downloaded") && selection.Everything()) {
        // The whole catalogue, in the filtered view's order, a record at a time.
        const std::wstring db = NuvGlobalConfig::Instance().LocalDbPath();
        if (std::string error; !CatalogueExists(error)) return Fail(error);
        RecordPrinter printer(stdout, format, width);
        const int read = patchdb::ForEachLatestFirst(db, [&](const PatchFileRecord& r) {
            // These tests stand in for GetFilteredView on this path, so a change to what the view
            // hides must be made here too.
            if (!(r.Category & kCategoryHidden) && !(r.State & kStateDownloaded) && patchdb::PassesFilter(r, criteria))
                printer.Add(r);
        });
        printer.Finish();
        // Finish has already run, so even a failed read leaves a closed JSON array on stdout; the
        // exit status tells a script that it may be incomplete.
        if (read != 0) return Fail("cannot read the patch database " + platform::WideToUtf8(db) + " (see Patchdesk.log)");
        return 0;
    }
    if (std::string error; !LoadCatalogue(error, selection)) return Fail(error);

    PatchFileRefs records;
    if (options.Has("downloaded")) {
        // The records are bare pointers into the patch list, which must stay unchanged until they
        // are printed.
        for (const auto& r : patchdb::PatchList())
            if ((r->State & kStateDownloaded) && !(r->Category & kCategoryHidden)) records.push_back(r.get());
    } else {
        // GetFilteredView takes no criteria, so they have to be set before it is called.
        patchdb::SetFilterCriteria(criteria);
        records = patchdb::GetFilteredView();
    }
    PrintRecords(stdout, records, format, width);
    return 0;
}
