// patchdesk-cli and patchlib as an administrator runs them, at the catalogue sizes of a
// large site: publishing a library, the first synchronization, a resynchronization with
// nothing changed and one with 1 % of the records changed, a command on one update, a
// filtered and a whole listing, the status and a check of a KB folder of a thousand of the
// catalogue's files. Each figure is one child process: its wall time and its peak memory.
//
//   [SCALE_BENCH_KEEP=1] scale_bench [--records=N[,N...]] [Google Benchmark flags]
//
// Sizes default to 100,000 and 1,000,000 file records. The scratch folder (under TMPDIR)
// is removed at the end unless SCALE_BENCH_KEEP is set.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <unistd.h>

#include "catalogue_xml.h"
#include "measured_run.h"
#include "support/servers/http_server.h"

namespace scalebench {
namespace {

namespace fs = std::filesystem;

std::vector<size_t> gSizes{100000, 1000000};
fs::path gDir;
testservers::TestHttpServer* gServer = nullptr;
std::map<std::string, MeasuredRun> gRuns;  // "Step/N" → its run, for the summary

const std::string kBin = PATCHDESK_BIN_DIR;

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string LibraryName(size_t n, bool changed) { return "n" + std::to_string(n) + (changed ? "-changed" : ""); }
fs::path AppDir(size_t n) { return gDir / ("app" + std::to_string(n)); }

// The catalogue of n records, four fifths of them system files and the rest Office files,
// in the folder patchlib publishes from. Every download URL points at the local server.
void WriteCatalogues(size_t n, bool changed, const fs::path& folder) {
    const size_t system = n * 4 / 5;
    const std::string host = gServer->Url("/files");
    const size_t every = changed ? 100 : 0;
    WriteText(folder / "system.xml", librarybench::GenerateCatalogueXml({0, system, false, every, host}));
    WriteText(folder / "office.xml", librarybench::GenerateCatalogueXml({system, n - system, true, every, host}));
}

void Configure(size_t n, bool changed) {
    WriteText(AppDir(n) / "Config.INI", "[Leaks]\r\nURL=" + gServer->Url("/lib/" + LibraryName(n, changed) + "/") +
                                            "\r\nList=system.dat$office.dat\r\n");
}

MeasuredRun Cli(size_t n, const std::vector<std::string>& args, const std::string& output) {
    std::vector<std::string> argv{(AppDir(n) / "patchdesk-cli").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunMeasured(argv, (gDir / output).string(), {"PATCHDESK_REGISTRY=" + (gDir / "none.reg").string()});
}

// Reports a run as the benchmark's time, with its peak memory; false (and the benchmark
// marked failed) when it did not end with one of the statuses `accepted`.
void Report(benchmark::State& state, const std::string& step, const MeasuredRun& run, std::vector<int> accepted = {0}) {
    state.SetIterationTime(run.seconds);
    state.counters["peak_MiB"] = run.peakMiB;
    state.counters["records"] = static_cast<double>(state.range(0));
    gRuns[step + "/" + std::to_string(state.range(0))] = run;
    for (int a : accepted)
        if (run.status == a) return;
    state.SkipWithError(("exit status " + std::to_string(run.status) + " (see " + gDir.string() + ")").c_str());
}

void BM_Publish(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        for (bool changed : {false, true}) WriteCatalogues(n, changed, gDir / ("catalogue-" + LibraryName(n, changed)));
        state.ResumeTiming();
        const MeasuredRun run = RunMeasured({kBin + "/patchlib", "publish", (gDir / ("catalogue-" + LibraryName(n, false))).string(),
                                             (gDir / "served" / LibraryName(n, false)).string()},
                                            (gDir / "publish.txt").string());
        Report(state, "Publish", run);
        RunMeasured({kBin + "/patchlib", "publish", (gDir / ("catalogue-" + LibraryName(n, true))).string(),
                     (gDir / "served" / LibraryName(n, true)).string()},
                    (gDir / "publish-changed.txt").string());
    }
}

void BM_FirstSync(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        fs::remove_all(AppDir(n));
        fs::create_directories(AppDir(n));
        fs::copy_file(kBin + "/patchdesk-cli", AppDir(n) / "patchdesk-cli");
        Configure(n, false);
        Report(state, "FirstSync", Cli(n, {"sync", "--quiet"}, "sync.txt"));
    }
}

void BM_ResyncUnchanged(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    for (auto _ : state) Report(state, "ResyncUnchanged", Cli(n, {"sync", "--quiet"}, "resync.txt"));
}

// The files of one update, absent from the server: the command's own cost is finding the
// records and starting the transfers.
void BM_DownloadKb(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    for (auto _ : state) Report(state, "DownloadKb", Cli(n, {"download", "--quiet", "KB3000001"}, "download.txt"), {0, 1});
}

void BM_ListKeyword(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    for (auto _ : state)
        Report(state, "ListKeyword", Cli(n, {"list", "--scope=all", "--keyword=KB3000002", "--format=tsv"}, "list-kb.txt"));
}

void BM_ListAll(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    for (auto _ : state) Report(state, "ListAll", Cli(n, {"list", "--scope=all", "--format=tsv"}, "list-all.txt"));
}

void BM_Status(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    for (auto _ : state) Report(state, "Status", Cli(n, {"status"}, "status.txt"));
}

// A KB folder holding every thousandth file of the catalogue (a few bytes each, so their
// sizes are wrong and the check reports them): the command's cost is finding their records.
void WriteKbFolder(size_t n) {
    sqlite3* db = nullptr;
    sqlite3_stmt* rows = nullptr;
    if (sqlite3_open_v2((AppDir(n) / "kpatch.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT Bulletin_url FROM HostSysLeakScanInfo WHERE rowid % 1000 = 0", -1, &rows,
                           nullptr) == SQLITE_OK) {
        while (sqlite3_step(rows) == SQLITE_ROW) {
            const std::string url = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
            WriteText(AppDir(n) / "KB" / url.substr(url.rfind('/') + 1), "not the patch");
        }
    }
    sqlite3_finalize(rows);
    sqlite3_close(db);
}

void BM_Verify(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        WriteKbFolder(n);
        state.ResumeTiming();
        Report(state, "Verify", Cli(n, {"verify", "--format=json"}, "verify.txt"), {1});
        state.PauseTiming();
        fs::remove_all(AppDir(n) / "KB");
        state.ResumeTiming();
    }
}

void BM_Resync1Percent(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        Configure(n, true);
        Report(state, "Resync1Percent", Cli(n, {"sync", "--quiet"}, "resync-changed.txt"));
    }
}

void Register() {
    const std::vector<std::pair<const char*, void (*)(benchmark::State&)>> steps{
        {"Publish", BM_Publish},     {"FirstSync", BM_FirstSync}, {"ResyncUnchanged", BM_ResyncUnchanged},
        {"DownloadKb", BM_DownloadKb}, {"ListKeyword", BM_ListKeyword}, {"ListAll", BM_ListAll},
        {"Status", BM_Status},         {"Verify", BM_Verify},       {"Resync1Percent", BM_Resync1Percent}};
    // Every step of one size before the next size: each step needs the one before.
    for (size_t n : gSizes)
        for (const auto& [name, fn] : steps)
            benchmark::RegisterBenchmark(name, fn)
                ->Arg(static_cast<int64_t>(n))
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
}

void PrintSummary() {
    for (size_t n : gSizes) {
        const std::string at = "/" + std::to_string(n);
        if (!gRuns.count("FirstSync" + at) || !gRuns.count("Resync1Percent" + at)) continue;
        const MeasuredRun& first = gRuns["FirstSync" + at];
        const MeasuredRun& changed = gRuns["Resync1Percent" + at];
        std::printf("%zu records: 1 %% resync takes %.2fx the first sync's time and %.2fx its peak memory\n", n,
                    changed.seconds / first.seconds, changed.peakMiB / first.peakMiB);
    }
}

}  // namespace
}  // namespace scalebench

int main(int argc, char** argv) {
    using namespace scalebench;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--records=", 10) == 0) {
            gSizes.clear();
            for (const char* p = argv[i] + 10; *p;) {
                char* end = nullptr;
                gSizes.push_back(std::strtoul(p, &end, 10));
                p = *end == ',' ? end + 1 : end;
                if (end == p && *p) break;
            }
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());

    const char* tmp = std::getenv("TMPDIR");
    gDir = fs::path(tmp ? tmp : "/tmp") / ("scale_bench." + std::to_string(getpid()));
    fs::create_directories(gDir / "served");
    testservers::TestHttpServer server;
    if (!server.routes().set_mount_point("/lib", (gDir / "served").string()) || !server.Start()) {
        std::fprintf(stderr, "scale_bench: cannot serve %s: %s\n", gDir.c_str(), server.error().c_str());
        return 1;
    }
    gServer = &server;
    Register();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    server.Stop();
    if (!std::getenv("SCALE_BENCH_KEEP")) fs::remove_all(gDir);
    return 0;
}
