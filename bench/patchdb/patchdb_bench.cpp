// Catalogue operations at the size of the vendor's library, each set against the bare
// SQLite work it cannot avoid, measured in the same run.
//   patchdb_bench [--records=N] [--smart-urls=M] [Google Benchmark flags]
// N file records (default 100,000; N/2 updates), M requested URLs (default 10,000).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "bare_insert.h"
#include "catalogue_generator.h"
#include "patchdb/filter_criteria.h"
#include "patchdb/nuv_global_upgrade.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "patchdb/patch_views.h"
#include "platform/text.h"
#include "shell/nuv_global_config.h"

namespace {

using Clock = std::chrono::steady_clock;

// Both sizes are settled by main before RegisterAll reads them.
size_t gRecords = 100000;
size_t gSmartUrls = 10000;
// The scratch folder that main creates and removes; each database of a run lies in it.
std::filesystem::path gDir;
// Keyed "name/records", for example "SetSmartFlag/100000". The benchmarks that run at two sizes
// write it and PrintScaling reads it, so both must build the key alike.
std::map<std::string, double> gSeconds;  // for the scaling figures at the end

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The fastest of the iterations: on a machine shared with other work, the run least
// disturbed by it.
struct Best {
    // Larger than a real measurement, so the first Add replaces it.
    double seconds = 1e300;
    // Hands back the time it was given, not the minimum, so that a call can stand inside
    // SetIterationTime while the best is kept on the side.
    double Add(double s) {
        seconds = std::min(seconds, s);
        return s;
    }
};

void ReportAgainstBare(benchmark::State& state, const Best& op, const Best& bare) {
    state.counters["best_ms"] = op.seconds * 1000;
    state.counters["bare_best_ms"] = bare.seconds * 1000;
    state.counters["ratio_to_bare"] = op.seconds / bare.seconds;
}

std::wstring DbPath(const std::string& name) { return platform::Utf8ToWide((gDir / name).string()); }

// Removing a file that does not exist is no error here, so the first call for a path works like
// the later ones.
void FreshDb(const std::wstring& path) {
    std::filesystem::remove(platform::WideToUtf8(path));
    NuvGlobalUpgrade::CreateDatabase(path);
}

// Generated once per size and kept until the process ends. A std::map does not move its elements,
// so a reference returned for one size stays valid when another size is added.
const PatchFileList& Catalogue(size_t n) {
    static std::map<size_t, PatchFileList> catalogues;
    auto& list = catalogues[n];
    if (list.empty()) list = patchdbbench::GenerateCatalogue(n);
    return list;
}

// A database holding the catalogue of n records, made once.
std::wstring FilledDb(size_t n) {
    const std::wstring path = DbPath("filled-" + std::to_string(n) + ".db");
    // The file's existence is the only mark that the database was filled, so nothing else may
    // create a file of this name.
    if (!std::filesystem::exists(platform::WideToUtf8(path))) {
        FreshDb(path);
        patchdb::AddNewPath2DB(path, Catalogue(n));
    }
    return path;
}

// The caller owns the handle and has to close it.
sqlite3* OpenRaw(const std::wstring& path) {
    sqlite3* db = nullptr;
    sqlite3_open(platform::WideToUtf8(path).c_str(), &db);
    return db;
}

// The second field of statm is the resident set counted in pages, hence the multiplication: 2,560
// pages of 4,096 bytes are 10,485,760 bytes. Yields 0 when the file cannot be read.
size_t ResidentBytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// The BareInsert object and the empty database are made before the clock starts, so only Run is
// timed.
double BareInsertLoop(const PatchFileList& records) {
    const BareInsert bare(records);
    const std::wstring path = DbPath("bare-insert.db");
    FreshDb(path);
    auto start = Clock::now();
    bare.Run(platform::WideToUtf8(path));
    return Since(start);
}

// A step loop reading the columns the load reads, touching every byte of the text.
double BareSelectLoop(const std::wstring& path) {
    // The clock starts before the open and is read after the close, so both count as part of the
    // bare work.
    auto start = Clock::now();
    sqlite3* db = OpenRaw(path);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT KBID, Issueddate, OSName,OffiName, OSSpID, Severity, Bulletin_url, State, Category, "
                       "Name, Size FROM HostSysLeakScanInfo",
                       -1, &stmt, nullptr);
    size_t checksum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // The indexes follow the order of the SELECT list: six text columns here, four integers
        // below and Size, the 64-bit one, at 10. A change to the query has to be carried over to
        // them.
        for (int text : {0, 1, 2, 3, 6, 9}) {
            const unsigned char* s = sqlite3_column_text(stmt, text);
            // Asked for after the text, so that it counts the bytes of the UTF-8 form. A NULL
            // column gives 0 bytes and its null pointer is not read.
            int bytes = sqlite3_column_bytes(stmt, text);
            for (int i = 0; i < bytes; ++i) checksum += s[i];
        }
        for (int number : {4, 5, 7, 8}) checksum += static_cast<size_t>(sqlite3_column_int(stmt, number));
        checksum += static_cast<size_t>(sqlite3_column_int64(stmt, 10));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // Without a use of the sum the compiler could drop the byte loops.
    benchmark::DoNotOptimize(checksum);
    return Since(start);
}

void BM_AddNewPath2DB(benchmark::State& state) {
    const PatchFileList& records = Catalogue(gRecords);
    const std::wstring path = DbPath("add.db");
    Best op, bare;
    for (auto _ : state) {
        // Each iteration inserts into an empty database, and making it stays outside the measured
        // time.
        FreshDb(path);
        auto start = Clock::now();
        if (patchdb::AddNewPath2DB(path, records) != 0) state.SkipWithError("AddNewPath2DB failed");
        state.SetIterationTime(op.Add(Since(start)));
        // Runs in the same iteration, so both sides meet similar machine load; with manual time it
        // does not enter the reported figure.
        bare.Add(BareInsertLoop(records));
    }
    state.counters["records"] = static_cast<double>(records.size());
    ReportAgainstBare(state, op, bare);
}

// The first load of a program start, in a fresh process: every page of the list is new to
// it. `what` is "load" or "bare"; the child prints its time and the memory the load took.
struct ColdRun {
    // All zeros stands for a failed run; the caller recognises it by records being 0.
    double seconds = 0;
    size_t bytes = 0, records = 0;
};

ColdRun RunCold(const char* what, const std::wstring& path) {
    ColdRun run;
    // The pid is written out because popen goes through a shell, where /proc/self/exe would name
    // the shell and not this program.
    const std::string command =
        "/proc/" + std::to_string(getpid()) + "/exe --cold-" + what + "='" + platform::WideToUtf8(path) + "'";
    if (std::FILE* child = popen(command.c_str(), "r")) {
        // A partly read line is discarded whole, so no mixture of real and default values gets
        // out.
        if (std::fscanf(child, "%lf %zu %zu", &run.seconds, &run.bytes, &run.records) != 3) run = {};
        pclose(child);
    }
    return run;
}

// Setup comes before the first memory reading, so that its pages are not charged to the load. The
// printed line has to keep the order that RunCold scans: seconds, bytes, records.
int ColdChild(const std::string& what, const std::string& path) {
    NuvGlobalConfig::Instance().Initialize(platform::Utf8ToWide((std::filesystem::path(path).parent_path() / "patchdesk").string()));
    const std::wstring db = platform::Utf8ToWide(path);
    const size_t before = ResidentBytes();
    double seconds = 0;
    if (what == "load") {
        auto start = Clock::now();
        patchdb::GetPatchListFromLocalDB(db);
        seconds = Since(start);
    } else {
        seconds = BareSelectLoop(db);
    }
    // Memory is read while PatchList still holds the loaded records.
    std::printf("%.9f %zu %zu\n", seconds, ResidentBytes() - before, patchdb::PatchList().size());
    return 0;
}

void BM_GetPatchListFromLocalDB(benchmark::State& state) {
    const std::wstring path = FilledDb(gRecords);
    auto& list = patchdb::PatchList();
    // Program starts, alternating with bare loops in fresh processes of their own.
    Best cold, coldBare;
    ColdRun first;
    for (int i = 0; i < 3; ++i) {
        const ColdRun load = RunCold("load", path);
        // Memory and record count come from the first start alone, while the times are the best of
        // three.
        if (i == 0) first = load;
        cold.Add(load.seconds);
        coldBare.Add(RunCold("bare", path).seconds);
    }
    // Also keeps the division by first.records below from dividing by zero.
    if (first.records == 0) {
        state.SkipWithError("the cold load in a fresh process failed");
        return;
    }

    Best op, bare;
    for (auto _ : state) {
        // Emptied before the clock starts, so freeing the previous iteration's records is not
        // measured.
        list.clear();
        auto start = Clock::now();
        if (patchdb::GetPatchListFromLocalDB(path) != 0) state.SkipWithError("GetPatchListFromLocalDB failed");
        state.SetIterationTime(op.Add(Since(start)));
        bare.Add(BareSelectLoop(path));
    }
    state.counters["records"] = static_cast<double>(first.records);
    ReportAgainstBare(state, op, bare);
    state.counters["rss_bytes_per_record"] = static_cast<double>(first.bytes) / static_cast<double>(first.records);
    state.counters["cold_ms"] = cold.seconds * 1000;
    state.counters["cold_ratio"] = cold.seconds / coldBare.seconds;
    // PatchList is shared by the benchmarks of this process, so each one that fills it empties it
    // on the way out.
    list.clear();
}

// PatchList as the catalogue of n records, owned by the list (copies of the generated ones).
void LoadList(size_t n) {
    auto& list = patchdb::PatchList();
    list.clear();
    patchdb::GetPatchListFromLocalDB(FilledDb(n));
}

void BM_SetSmartFlag(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const std::wstring path = FilledDb(n);
    LoadList(n);
    // Made once from the loaded list, so each iteration asks for the same URLs.
    const auto urls = patchdbbench::GenerateRequestedUrls(patchdb::PatchList(), gSmartUrls);
    Best op;
    for (auto _ : state) {
        // The flag is cleared in memory here and in the table below, and the unknown URLs are
        // deleted; otherwise a second iteration would start from the first one's results.
        for (auto& record : patchdb::PatchList()) record->Category &= ~kCategoryRequested;
        sqlite3* db = OpenRaw(path);
        // Clears one bit and keeps the rest: a Category of 6 becomes 2.
        sqlite3_exec(db, "UPDATE HostSysLeakScanInfo SET Category = Category & ~4; DELETE FROM UnknownSysLeakScanInfo",
                     nullptr, nullptr, nullptr);
        // Closed before timing starts, so this connection is not open beside the measured call.
        sqlite3_close(db);
        auto start = Clock::now();
        if (patchdb::SetSmartFlag(path, urls) != 0) state.SkipWithError("SetSmartFlag failed");
        state.SetIterationTime(op.Add(Since(start)));
    }
    gSeconds["SetSmartFlag/" + std::to_string(n)] = op.seconds;
    state.counters["best_ms"] = op.seconds * 1000;
    state.counters["records"] = static_cast<double>(n);
    state.counters["urls"] = static_cast<double>(urls.size());
    patchdb::PatchList().clear();
}

void BM_GetFilteredView(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    LoadList(n);
    patchdb::FilterCriteria criteria;
    criteria.FilterScope = 0;  // every record goes through every test
    criteria.FilterOsMask = 0x0010 | 0x0020 | 0x0400;
    criteria.FilterDateFrom = L"2010-01-01";
    criteria.FilterDateTo = L"2020-12-31";
    criteria.FilterKeyword = L"kb2";
    // Set once before the loop, and the same for both sizes, so the scaling figure compares like
    // with like.
    patchdb::SetFilterCriteria(criteria);
    Best op;
    size_t shown = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        shown = patchdb::GetFilteredView().size();
        state.SetIterationTime(op.Add(Since(start)));
    }
    gSeconds["GetFilteredView/" + std::to_string(n)] = op.seconds;
    state.counters["best_ms"] = op.seconds * 1000;
    state.counters["records"] = static_cast<double>(n);
    state.counters["shown"] = static_cast<double>(shown);
    patchdb::PatchList().clear();
}

// Needs the final gRecords. The last two benchmarks run at n and 2n because PrintScaling divides
// the second time by the first; manual time makes the reported figure the one passed to
// SetIterationTime.
void RegisterAll() {
    const auto n = static_cast<int64_t>(gRecords);
    benchmark::RegisterBenchmark("AddNewPath2DB", BM_AddNewPath2DB)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("GetPatchListFromLocalDB", BM_GetPatchListFromLocalDB)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("SetSmartFlag", BM_SetSmartFlag)
        ->Arg(n)
        ->Arg(2 * n)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("GetFilteredView", BM_GetFilteredView)
        ->Arg(n)
        ->Arg(2 * n)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

// A figure near 2 means time grows in step with the records: 0.20 s and 0.42 s print 2.10x. Prints
// nothing when either size did not run, for instance because a benchmark filter left it out.
void PrintScaling(const std::string& name) {
    auto one = gSeconds.find(name + "/" + std::to_string(gRecords));
    auto two = gSeconds.find(name + "/" + std::to_string(2 * gRecords));
    if (one != gSeconds.end() && two != gSeconds.end() && one->second > 0)
        std::printf("%s: %zu -> %zu records takes %.2fx the time\n", name.c_str(), gRecords, 2 * gRecords,
                    two->second / one->second);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        // A child started by RunCold leaves here, before a scratch folder is made, so it neither
        // creates nor removes one. The 12 is the length of the option up to and including the
        // equals sign.
        if (std::strncmp(argv[i], "--cold-load=", 12) == 0) return ColdChild("load", argv[i] + 12);
        if (std::strncmp(argv[i], "--cold-bare=", 12) == 0) return ColdChild("bare", argv[i] + 12);
        // The program's own options are taken out, and what remains, argv[0] included, goes to
        // Google Benchmark.
        if (std::strncmp(argv[i], "--records=", 10) == 0)
            gRecords = std::stoul(argv[i] + 10);
        else if (std::strncmp(argv[i], "--smart-urls=", 13) == 0)
            gSmartUrls = std::stoul(argv[i] + 13);
        else
            rest.push_back(argv[i]);
    }
    char pattern[] = "/tmp/patchdb-bench-XXXXXX";
    // mkdtemp writes the final name over the X characters, which is why pattern is a writable
    // array.
    if (!mkdtemp(pattern)) return 1;
    gDir = pattern;
    // The program folder decides Config.INI (absent: usetrans 1) and the log (not started).
    NuvGlobalConfig::Instance().Initialize(platform::Utf8ToWide((gDir / "patchdesk").string()));

    // The allocator as the programs have it: no tuning they do not ship.
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Has to follow the runs, since they fill gSeconds.
    PrintScaling("SetSmartFlag");
    PrintScaling("GetFilteredView");
    std::filesystem::remove_all(gDir);
    return 0;
}
