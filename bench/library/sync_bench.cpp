// MainSynchron against a patchlib library served on 127.0.0.1: the first synchronization
// into an empty database, a resynchronization with nothing changed and one after 1 % of the
// records changed, and how the first one and the 1 % one grow with the library.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>

#include "bench_common.h"
#include "catalogue_xml.h"
#include "library/nuv_patch_library_logic.h"
#include "patchdb/patch_list.h"
#include "platform/files.h"
#include "platform/text.h"
#include "publisher.h"
#include "shell/log_writer.h"

namespace librarybench {
namespace {

// Publishes generated libraries, points a program folder's Config.INI at one of them and times
// MainSynchron alone, checking its result and record count before a time is kept. A first
// synchronization starts from an emptied folder; a resynchronization runs twice in one folder, so
// the second run meets the first one's database. The runs share the global patch list, the log
// writer and the app folder, so they cannot overlap. Best times stay in two maps keyed by record
// count, which PrintSyncScaling reads after the benchmarks have run.
std::map<size_t, Best> gFirstSync;  // records → best first synchronization
std::map<size_t, Best> gResync;     // records → best resynchronization after 1 % changed

std::filesystem::path AppDir() { return Config().dir / "app"; }

// served/<name>: n records, system.dat with four fifths of them and office.dat the rest.
bool PublishLibrary(const std::string& name, size_t n, size_t changeEvery, std::string& error) {
    // Each library is built once per process, and a name is remembered only after success, so a
    // failed one is tried again. The name alone is the key: it must stand for one n and one
    // changeEvery, or the library published earlier would be served.
    static std::set<std::string> published;
    if (published.count(name)) return true;
    // Integer division leaves the remainder to office.dat: n = 7 gives 5 and 2. The second shape
    // starts at global index system, so the two files' records do not overlap.
    const size_t system = n * 4 / 5;
    const std::vector<patchlib::CatalogueFile> files{
        {"system.dat", patchlib::CatalogueToAnsi(GenerateCatalogueXml({0, system, false, changeEvery})), 0x5A},
        {"office.dat", patchlib::CatalogueToAnsi(GenerateCatalogueXml({system, n - system, true, changeEvery})), 0x21}};
    if (!patchlib::Publish(files, {}, platform::Utf8ToWide((Config().dir / "served" / name).string()), error))
        return false;
    published.insert(name);
    return true;
}

// An installation that has never synchronized: no database, no data files.
void FreshProgramFolder() {
    // The log file lies in this folder, so the writer is stopped before the folder is removed.
    LogWriter::Instance().Stop();
    std::filesystem::remove_all(AppDir());
    std::filesystem::create_directories(AppDir());
}

struct SyncRun {
    Span time;
    // Starts at -1 because callers take 0 as success.
    int result = -1;
    size_t records = 0;
};

// One MainSynchron as a program start runs it: a fresh logic, the catalogue not yet loaded.
SyncRun Synchronize(const std::string& library) {
    LogWriter::Instance().Stop();
    // Rewriting the settings on each call lets BM_Resync switch to another library while the
    // database stays in place.
    platform::WriteWholeFile(platform::Utf8ToWide((AppDir() / "Config.INI").string()),
                             "[Leaks]\r\nURL=" + Server().Url("/lib/" + library) + "\r\nList=system.dat$office.dat\r\n");
    LogWriter::Instance().Start(platform::Utf8ToWide((AppDir() / "Patchdesk.log").string()));
    // The list is global to the process; emptied here, its size afterwards counts what this run
    // loaded, not leftovers.
    patchdb::PatchList().clear();
    NuvPatchLibraryLogic logic;
    SyncRun run;
    Stopwatch watch;
    run.result = logic.MainSynchron();
    run.time = watch.Elapsed();
    run.records = patchdb::PatchList().size();
    return run;
}

std::string LibraryName(size_t n) { return "n" + std::to_string(n); }

void BM_FirstSync(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    std::string error;
    if (!PublishLibrary(LibraryName(n), n, 0, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Best op, bare, parse, insert;
    for (auto _ : state) {
        FreshProgramFolder();
        const SyncRun run = Synchronize(LibraryName(n));
        if (run.result != 0 || run.records != n) {
            state.SkipWithError("the first synchronization did not bring every record");
            break;
        }
        state.SetIterationTime(op.Add(run.time));
        // The bare parse reads the data files this synchronization left in the app folder, so it
        // must come before the next FreshProgramFolder.
        const Span p =
            BareTinyXmlParse({DecodedBody(AppDir() / "system.dat"), DecodedBody(AppDir() / "office.dat")});
        // Inserts the records the run left in the global list, which is why the list is cleared
        // only after the loop.
        const Span i = BareInsertLoop(patchdb::PatchList(), Config().dir / "bare.db");
        parse.Add(p);
        insert.Add(i);
        // The sum is taken within one iteration. With 100 + 50 ms and then 90 + 70 ms, the best
        // sum is 150, though the separate bests add up to 140.
        bare.Add(p + i);
    }
    patchdb::PatchList().clear();
    gFirstSync[n] = op;
    state.counters["records"] = static_cast<double>(n);
    state.counters["best_ms"] = op.wall * 1000;
    state.counters["bare_parse_ms"] = parse.wall * 1000;
    state.counters["bare_insert_ms"] = insert.wall * 1000;
    ReportRatio(state, "ratio_to_bare", op, bare);
}

// range(1): every how many records one gets another URL, 0 for none.
void BM_Resync(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    const auto changeEvery = static_cast<size_t>(state.range(1));
    // The changed library needs a name of its own; with changeEvery 0 both runs use the same
    // library, and the second publish call returns at once.
    const std::string second = changeEvery ? "changed" + std::to_string(n) : LibraryName(n);
    std::string error;
    if (!PublishLibrary(LibraryName(n), n, 0, error) || !PublishLibrary(second, n, changeEvery, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Best first, resync;
    for (auto _ : state) {
        // Every iteration rebuilds the starting state, since the second run would otherwise meet a
        // database that already holds the changes.
        FreshProgramFolder();
        const SyncRun a = Synchronize(LibraryName(n));
        const SyncRun b = Synchronize(second);
        size_t changed = 0;
        for (const auto& r : patchdb::PatchList()) changed += r->DownURL.Ansi().find("-v2.msu") != std::string::npos;
        // Rounds up, because the first record counts too: 250 records with changeEvery 100 give
        // 349 / 100 = 3, as for indexes 0, 100 and 200.
        const size_t expected = changeEvery ? (n + changeEvery - 1) / changeEvery : 0;
        if (a.result != 0 || b.result != 0 || b.records != n || changed != expected) {
            state.SkipWithError("the resynchronization did not bring the changed records");
            break;
        }
        first.Add(a.time);
        state.SetIterationTime(resync.Add(b.time));
    }
    patchdb::PatchList().clear();
    // Unchanged runs stay out of the map: they use the same n as a 1 % run and would overwrite its
    // entry.
    if (changeEvery) gResync[n] = resync;
    state.counters["records"] = static_cast<double>(n);
    state.counters["first_ms"] = first.wall * 1000;
    state.counters["best_ms"] = resync.wall * 1000;
    ReportRatio(state, "resync_over_first", resync, first);
}

}  // namespace

void RegisterSyncBenchmarks() {
    const auto n = static_cast<int64_t>(Config().records);
    benchmark::RegisterBenchmark("FirstSync", BM_FirstSync)
        ->Arg(n / 2)
        ->Arg(n)
        ->Arg(2 * n)
        ->Iterations(Config().repeats)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ResyncUnchanged", BM_Resync)
        ->Args({n, 0})
        ->Iterations(Config().repeats)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Resync1Percent", BM_Resync)
        ->Args({n / 2, 100})
        ->Args({n, 100})
        ->Args({2 * n, 100})
        ->Iterations(Config().repeats)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

void PrintSyncScaling() {
    const size_t n = Config().records;
    auto ratio = [](const char* name, const std::map<size_t, Best>& runs, size_t from, size_t to) {
        // The sizes are found by exact key, so they must be computed as at registration. A size
        // that was filtered out has no entry, and its line is not printed.
        auto a = runs.find(from), b = runs.find(to);
        if (a != runs.end() && b != runs.end())
            std::printf("%s: %zu -> %zu records takes %.2fx the time (%.2fx the CPU time)\n", name, from, to,
                        b->second.wall / a->second.wall, b->second.cpu / a->second.cpu);
    };
    // The pairs hold pointers, so the maps are not copied. For each doubling, 1.0 s growing to 2.6
    // s prints 2.60x, where linear growth would print 2.00x.
    for (const auto& [name, runs] : {std::pair{"FirstSync", &gFirstSync}, std::pair{"Resync1Percent", &gResync}}) {
        ratio(name, *runs, n / 2, n);
        ratio(name, *runs, n, 2 * n);
    }
}

}  // namespace librarybench
