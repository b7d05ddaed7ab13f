/*
 * Gives the library benchmarks their shared settings and test server, reads time and memory
 * figures from the system, and runs the bare work they are compared with. Config().dir has to be
 * set before StartServer, which creates and mounts a folder beneath it. A timed run yields a Span
 * from a Stopwatch, Best keeps the lowest values, and ReportRatio turns two of those into
 * counters.
 */
#include "bench_common.h"

// TinyXML only here, on purpose: the bare baseline the catalogue parse is measured against.
#include <tinyxml.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "bare_insert.h"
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
    // Both routes are set up before Start(), so no request can arrive ahead of its handler.
    auto& routes = Server().routes();
    const auto served = Config().dir / "served";
    std::filesystem::create_directories(served);
    if (!routes.set_mount_point("/lib", served.string())) {
        error = "cannot serve " + served.string();
        return false;
    }
    // A body made on the fly, so neither side's memory holds it.
    routes.Get("/body", [](const httplib::Request&, httplib::Response& response) {
        // Built once, at the first request, and shared by all later ones; initialization of a
        // local static is thread-safe.
        static const std::string block = [] {
            std::string b(1 << 20, '\0');
            for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i * 131 + (i >> 9));
            return b;
        }();
        response.set_content_provider(Config().downloadMiB << 20, "application/octet-stream",
                                      [](size_t offset, size_t length, httplib::DataSink& sink) {
                                          const size_t skew = offset % 4096;
                                          // May send less than `length`: the cap keeps the read
                                          // inside the 1 MiB block, and the provider is called
                                          // again with the advanced offset.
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

// A Best without any Add still holds 1e300, so both sides need at least one run before the
// quotient means anything.
void ReportRatio(benchmark::State& state, const std::string& name, const Best& op, const Best& base) {
    state.counters[name] = op.wall / base.wall;
    state.counters[name + "_cpu"] = op.cpu / base.cpu;
}

namespace {

size_t StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    // For "VmRSS:   2048 kB" n is 5, substr(6) skips the colon, and stoul passes the blanks and
    // stops at the unit, giving 2048. An absent field or unreadable file gives 0.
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
        // The document is destroyed inside the loop, so freeing the tree is timed too. A failed
        // parse is only printed and its time still counts.
        doc.Parse(body.c_str(), nullptr, TIXML_ENCODING_LEGACY);
        if (doc.Error()) std::fprintf(stderr, "bare parse failed: %s\n", doc.ErrorDesc());
    }
    return watch.Elapsed();
}

Span BareInsertLoop(const PatchFileList& records, const std::filesystem::path& db) {
    const BareInsert bare(records);
    std::filesystem::remove(db);
    NuvGlobalUpgrade::CreateDatabase(platform::Utf8ToWide(db.string()));
    // Started only now, so that preparing the records and creating the database stay out of the
    // span.
    Stopwatch watch;
    bare.Run(db.string());
    return watch.Elapsed();
}

std::string DecodedBody(const std::filesystem::path& dataFile) {
    BkDatLibContent content;
    if (!BkDatLibContent::Load(platform::Utf8ToWide(dataFile.string()), content)) return {};
    return std::string(content.Body(), content.Length());
}

}  // namespace librarybench
