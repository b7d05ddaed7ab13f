// The library's readers, downloader and synchronization at the vendor's size, each set
// against the bare work it cannot avoid (or curl), measured in the same run.
//   [LIBRARY_BENCH_KEEP=1] library_bench [--records=N] [--download-mib=M] [--repeats=R] [Google Benchmark flags]
// N file records (default 100,000; the scaling runs N/2 and 2N too), an M MiB download body
// (default 1024), R iterations of each benchmark of which the best counts (default 3).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_common.h"
#include "platform/text.h"
#include "shell/nuv_global_config.h"

namespace librarybench {
void PrintSyncScaling();
}

int main(int argc, char** argv) {
    using namespace librarybench;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--records=", 10) == 0)
            Config().records = std::stoul(argv[i] + 10);
        else if (std::strncmp(argv[i], "--download-mib=", 15) == 0)
            Config().downloadMiB = std::stoul(argv[i] + 15);
        else if (std::strncmp(argv[i], "--repeats=", 10) == 0)
            Config().repeats = std::max(1, std::stoi(argv[i] + 10));
        else
            rest.push_back(argv[i]);
    }
    char pattern[] = "/tmp/library-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    Config().dir = pattern;
    // No management center: the synchronization is the update server's alone.
    setenv("PATCHDESK_REGISTRY", (Config().dir / "registry.reg").c_str(), 1);
    NuvGlobalConfig::Instance().Initialize(platform::Utf8ToWide((Config().dir / "app" / "patchdesk").string()));
    std::string error;
    if (!StartServer(error)) {
        std::fprintf(stderr, "library_bench: cannot start the server: %s\n", error.c_str());
        return 1;
    }

    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    RegisterDownloadBenchmarks();
    RegisterCatalogueBenchmarks();
    RegisterSyncBenchmarks();
    const size_t ran = benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSyncScaling();
    Server().Stop();
    // LIBRARY_BENCH_KEEP=1 leaves the scratch folder (served trees, the last program folder
    // with its log) for a look at where the time went.
    if (const char* keep = std::getenv("LIBRARY_BENCH_KEEP"); keep && *keep == '1')
        std::printf("scratch folder kept: %s\n", Config().dir.c_str());
    else
        std::filesystem::remove_all(Config().dir);
    return ran > 0 ? 0 : 1;
}
