// ReadCatalogue of one data file against a bare TinyXML parse of its decoded body.
#include <benchmark/benchmark.h>

#include "bench_common.h"
#include "catalogue_xml.h"
#include "library/nuv_patch_library_logic.h"
#include "platform/files.h"
#include "platform/text.h"
#include "publisher.h"

namespace librarybench {
namespace {

void BM_ReadCatalogue(benchmark::State& state) {
    const size_t n = Config().records;
    const auto path = Config().dir / ("catalogue-" + std::to_string(n) + ".dat");
    // Generating, encoding and writing the file happen once, before the loop, and so enter no
    // measurement.
    const std::string xml = patchlib::CatalogueToAnsi(GenerateCatalogueXml({0, n, false, 0}));
    if (!platform::WriteWholeFile(platform::Utf8ToWide(path.string()), patchlib::BuildDataFile(xml, 0x5A))) {
        state.SkipWithError("cannot write the data file");
        return;
    }
    // Decoded once up front: the bare side times parsing alone, while ReadCatalogue is timed from
    // the file on disk. The vector has one element even if decoding fails, so body[0] below
    // exists.
    const std::vector<std::string> body{DecodedBody(path)};
    NuvPatchLibraryLogic logic;
    Best op, bare;
    size_t records = 0;
    for (auto _ : state) {
        // Fresh containers in each iteration, so no records carry over and the size check below
        // sees this read alone.
        PatchFileList list;
        PatchUrlMap urls;
        Stopwatch watch;
        const bool read = logic.ReadCatalogue(platform::Utf8ToWide(path.string()), list, urls);
        // Add returns this iteration's wall time, not the best so far; the clock is read before
        // the result is checked.
        state.SetIterationTime(op.Add(watch.Elapsed()));
        if (!read || list.size() != n) {
            state.SkipWithError("ReadCatalogue did not read every record");
            break;
        }
        records = list.size();
        // Run in the same iteration, so that a slow spell of the machine tends to hit both sides.
        bare.Add(BareTinyXmlParse(body));
    }
    state.counters["records"] = static_cast<double>(records);
    state.counters["MiB"] = static_cast<double>(body[0].size()) / (1 << 20);
    state.counters["best_ms"] = op.wall * 1000;
    state.counters["bare_parse_ms"] = bare.wall * 1000;
    ReportRatio(state, "ratio_to_bare", op, bare);
}

}  // namespace

void RegisterCatalogueBenchmarks() {
    benchmark::RegisterBenchmark("ReadCatalogue", BM_ReadCatalogue)
        ->Iterations(Config().repeats)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace librarybench
