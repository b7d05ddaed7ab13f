#include "bench_common.h"

#include <sqlite3.h>
#include <tinyxml.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "library/bk_dat_lib_content.h"
#include "patchdb/nuv_global_upgrade.h"
#include "platform/text.h"

namespace librarybench {

Settings& Config() {
    static Settings settings;
    return settings;
}

testservers::TestHttpServer& Server() {
    static testservers::TestHttpServer server;
    return server;
}

bool StartServer(std::string& error) {
    auto& routes = Server().routes();
    const auto served = Config().dir / "served";
    std::filesystem::create_directories(served);
    if (!routes.set_mount_point("/lib", served.string())) {
        error = "cannot serve " + served.string();
        return false;
    }
    // A body made on the fly, so neither side's memory holds it.
    routes.Get("/body", [](const httplib::Request&, httplib::Response& response) {
        static const std::string block = [] {
            std::string b(1 << 20, '\0');
            for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i * 131 + (i >> 9));
            return b;
        }();
        response.set_content_provider(Config().downloadMiB << 20, "application/octet-stream",
                                      [](size_t offset, size_t length, httplib::DataSink& sink) {
                                          const size_t skew = offset % 4096;
                                          return sink.write(block.data() + skew, std::min(length, block.size() - skew));
                                      });
    });
    if (!Server().Start()) {
        error = Server().error();
        return false;
    }
    return true;
}

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

namespace {

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

Stopwatch::Stopwatch() : wall_(Clock::now()), cpu_(ProcessCpuSeconds()) {}

Span Stopwatch::Elapsed() const { return {Since(wall_), ProcessCpuSeconds() - cpu_}; }

void ReportRatio(benchmark::State& state, const std::string& name, const Best& op, const Best& base) {
    state.counters[name] = op.wall / base.wall;
    state.counters[name + "_cpu"] = op.cpu / base.cpu;
}

namespace {

size_t StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0) return std::stoul(line.substr(n + 1));
    return 0;
}

}  // namespace

size_t ResidentBytes() { return StatusKiB("VmRSS") * 1024; }
size_t PeakResidentBytes() { return StatusKiB("VmHWM") * 1024; }

void ResetPeakRss() {
    // "5" resets the peak to the current resident size (Linux 4.0 and later).
    std::ofstream("/proc/self/clear_refs") << "5";
}

Span BareTinyXmlParse(const std::vector<std::string>& bodies) {
    Stopwatch watch;
    for (const auto& body : bodies) {
        TiXmlDocument doc;
        doc.Parse(body.c_str(), nullptr, TIXML_ENCODING_LEGACY);
        if (doc.Error()) std::fprintf(stderr, "bare parse failed: %s\n", doc.ErrorDesc());
    }
    return watch.Elapsed();
}

Span BareInsertLoop(const PatchFileList& records, const std::filesystem::path& db) {
    struct Row {
        std::string url, kbid, name, date, os, office;
        int ossp;
    };
    std::vector<Row> rows;
    rows.reserve(records.size());
    for (const auto& r : records)
        rows.push_back({platform::WideToAnsi(r->DownURL), platform::WideToAnsi(r->KB->KBID),
                        platform::WideToAnsi(r->KB->Name), platform::WideToAnsi(r->KB->Pubdate),
                        platform::WideToAnsi(r->OSName), platform::WideToAnsi(r->OffiName),
                        std::atoi(platform::WideToAnsi(r->OSSpID).c_str())});
    std::filesystem::remove(db);
    NuvGlobalUpgrade::CreateDatabase(platform::Utf8ToWide(db.string()));

    Stopwatch watch;
    sqlite3* handle = nullptr;
    sqlite3_open(db.c_str(), &handle);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(handle,
                       "INSERT INTO HostSysLeakScanInfo (Bulletin_url, KBID, Name, Issueddate, Severity, OSName, "
                       "OSSpID, Category, State, OffiName, Size) VALUES( ?, ?, ?, ?, ?, ?, ?, ?, ?, ? , ? ); ",
                       -1, &stmt, nullptr);
    sqlite3_exec(handle, "begin transaction", nullptr, nullptr, nullptr);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const PatchFileRecord& r = *records[i];
        auto text = [&](int column, const std::string& s) {
            sqlite3_bind_text(stmt, column, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        };
        text(1, row.url);
        text(2, row.kbid);
        text(3, row.name);
        text(4, row.date);
        sqlite3_bind_int(stmt, 5, r.KB->Severity);
        text(6, row.os);
        sqlite3_bind_int(stmt, 7, row.ossp);
        sqlite3_bind_int(stmt, 8, static_cast<int>(r.Category));
        sqlite3_bind_int(stmt, 9, static_cast<int>(r.State.load()));
        text(10, row.office);
        sqlite3_bind_int64(stmt, 11, r.Size);
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
    }
    sqlite3_exec(handle, "commit transaction", nullptr, nullptr, nullptr);
    sqlite3_finalize(stmt);
    sqlite3_close(handle);
    return watch.Elapsed();
}

std::string DecodedBody(const std::filesystem::path& dataFile) {
    BkDatLibContent content;
    if (!BkDatLibContent::Load(platform::Utf8ToWide(dataFile.string()), content)) return {};
    return std::string(content.Body(), content.Length());
}

}  // namespace librarybench
