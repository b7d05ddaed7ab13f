#pragma once
// What the library benchmarks share: their settings, a served folder on 127.0.0.1, the
// timing and memory readings, and the bare work each operation is set against.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "patchdb/patch_record.h"
#include "support/servers/http_server.h"

namespace librarybench {

using Clock = std::chrono::steady_clock;

struct Settings {
    size_t records = 100000;    // file records of the library
    size_t downloadMiB = 1024;  // body of the download benchmark
    int repeats = 3;            // iterations of each benchmark; the best one counts
    std::filesystem::path dir;  // scratch folder: served/ is served as /lib
};
Settings& Config();

// The server of every benchmark: /lib/... serves Config().dir/"served", /body a generated
// body of Config().downloadMiB MiB.
testservers::TestHttpServer& Server();
bool StartServer(std::string& error);

double Since(Clock::time_point start);

// Wall time and the CPU time of this process (all its threads, the server's included).
// Other work on a shared machine stretches the first; the second shows what a ratio
// would be without it.
struct Span {
    double wall = 0, cpu = 0;
    Span operator+(const Span& other) const { return {wall + other.wall, cpu + other.cpu}; }
};

class Stopwatch {
public:
    Stopwatch();
    Span Elapsed() const;

private:
    Clock::time_point wall_;
    double cpu_;
};

// The fastest of the iterations: on a machine shared with other work, the run least
// disturbed by it.
struct Best {
    double wall = 1e300, cpu = 1e300;
    double Add(const Span& s) {
        if (s.wall < wall) wall = s.wall;
        if (s.cpu < cpu) cpu = s.cpu;
        return s.wall;
    }
};

// Sets `name` to op/base in wall time and `name`_cpu in CPU time.
void ReportRatio(benchmark::State& state, const std::string& name, const Best& op, const Best& base);

// Resident memory of the process now, and its peak since the last ResetPeakRss.
size_t ResidentBytes();
size_t PeakResidentBytes();
void ResetPeakRss();

// A bare TinyXML parse of each decoded catalogue body.
Span BareTinyXmlParse(const std::vector<std::string>& bodies);
// The catalogue's prepared INSERT bound with the records' text already converted, in one
// transaction, into a fresh database at `db`.
Span BareInsertLoop(const PatchFileList& records, const std::filesystem::path& db);
// The decoded body of a data file (empty when it does not load).
std::string DecodedBody(const std::filesystem::path& dataFile);

void RegisterDownloadBenchmarks();
void RegisterCatalogueBenchmarks();
void RegisterSyncBenchmarks();

}  // namespace librarybench
