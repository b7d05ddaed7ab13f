// A large body on loopback: VHttpDownload against the curl program fetching the same URL
// in the same run, with the memory each side needed.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <filesystem>

#include "bench_common.h"
#include "download/v_http_download.h"

extern char** environ;

namespace librarybench {
namespace {

struct Fetch {
    double seconds = 0;
    size_t peakBytes = 0;  // peak resident memory the fetch added (curl: the whole program's)
    bool ok = false;
};

Fetch FetchWithVHttpDownload(const std::filesystem::path& target, const std::string& bodyUrl) {
    std::filesystem::remove(target);
    Fetch fetch;
    VHttpDownload download;
    std::string url = bodyUrl;
    const size_t before = ResidentBytes();
    ResetPeakRss();
    auto start = Clock::now();
    fetch.ok = download.Download(target.string(), url) == 1;
    fetch.seconds = Since(start);
    const size_t peak = PeakResidentBytes();
    fetch.peakBytes = peak > before ? peak - before : 0;
    return fetch;
}

Fetch FetchWithCurl(const std::filesystem::path& target, const std::string& url) {
    std::filesystem::remove(target);
    Fetch fetch;
    std::string path = target.string(), address = url;
    char* argv[] = {const_cast<char*>("curl"), const_cast<char*>("-s"), const_cast<char*>("-o"), path.data(),
                    address.data(), nullptr};
    auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv, environ) != 0) return fetch;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return fetch;
    fetch.seconds = Since(start);
    fetch.peakBytes = static_cast<size_t>(usage.ru_maxrss) * 1024;
    fetch.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return fetch;
}

void BM_Download(benchmark::State& state) {
    const size_t bytes = Config().downloadMiB << 20;
    const std::string url = Server().Url("/body");
    const auto target = Config().dir / "body.bin";
    Best ours, curl;
    size_t ourPeak = 0, curlPeak = 0;
    for (auto _ : state) {
        const Fetch a = FetchWithVHttpDownload(target, url);
        if (!a.ok || std::filesystem::file_size(target) != bytes) {
            state.SkipWithError("VHttpDownload did not fetch the whole body");
            break;
        }
        state.SetIterationTime(ours.Add(a.seconds));
        ourPeak = std::max(ourPeak, a.peakBytes);
        const Fetch b = FetchWithCurl(target, url);
        if (!b.ok || std::filesystem::file_size(target) != bytes) {
            state.SkipWithError("curl is missing or did not fetch the whole body");
            break;
        }
        curl.Add(b.seconds);
        curlPeak = std::max(curlPeak, b.peakBytes);
    }
    std::filesystem::remove(target);
    const double mib = static_cast<double>(Config().downloadMiB);
    state.counters["MiB"] = mib;
    state.counters["ours_MiB_s"] = mib / ours.seconds;
    state.counters["curl_MiB_s"] = mib / curl.seconds;
    state.counters["throughput_vs_curl"] = curl.seconds / ours.seconds;
    state.counters["ours_peak_rss_growth_MiB"] = static_cast<double>(ourPeak) / (1 << 20);
    state.counters["curl_peak_rss_MiB"] = static_cast<double>(curlPeak) / (1 << 20);
}

}  // namespace

void RegisterDownloadBenchmarks() {
    benchmark::RegisterBenchmark("Download", BM_Download)
        ->Iterations(Config().repeats)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace librarybench
