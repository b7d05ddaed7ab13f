#pragma once
// What the library benchmarks share: their settings, a served folder on 127.0.0.1, the
// timing and memory readings, and the bare work each operation is set against.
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

// The fastest of the iterations: on a machine shared with other work, the run least
// disturbed by it.
struct Best {
    double seconds = 1e300;
    double Add(double s) {
        if (s < seconds) seconds = s;
        return s;
    }
};

// Resident memory of the process now, and its peak since the last ResetPeakRss.
size_t ResidentBytes();
size_t PeakResidentBytes();
void ResetPeakRss();

// A bare TinyXML parse of each decoded catalogue body.
double BareTinyXmlParse(const std::vector<std::string>& bodies);
// The catalogue's prepared INSERT bound with the records' text already converted, in one
// transaction, into a fresh database at `db`.
double BareInsertLoop(const PatchFileList& records, const std::filesystem::path& db);
// The decoded body of a data file (empty when it does not load).
std::string DecodedBody(const std::filesystem::path& dataFile);

void RegisterDownloadBenchmarks();
void RegisterCatalogueBenchmarks();
void RegisterSyncBenchmarks();

}  // namespace librarybench
