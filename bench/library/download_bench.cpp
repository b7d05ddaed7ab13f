// A large body on loopback: VHttpDownload against the curl program fetching the same URL
// in the same run, with the memory each side needed.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <filesystem>

#include "bench_common.h"
#include "download/v_http_download.h"

// Runs one benchmark whose iterations each fetch the same body twice into the same file, once
// inside this process and once through a spawned curl, swapping the order every round. Each fetch
// deletes the target before its clock starts, so the file's size is checked before the other fetch
// can replace it. The in-process time drives the reported result, while both sides' best times and
// largest memory figures become counters. Config() must be filled before registration, which reads
// the repeat count.
extern char** environ;

namespace librarybench {
namespace {

struct Fetch {
    Span time;  // curl's CPU time is its own process's: only the wall time compares
    size_t peakBytes = 0;  // peak resident memory the fetch added (curl: the whole program's)
    bool ok = false;
};

Fetch FetchWithVHttpDownload(const std::filesystem::path& target, const std::string& bodyUrl) {
    std::filesystem::remove(target);
    Fetch fetch;
    VHttpDownload download;
    std::string url = bodyUrl;
    // The baseline is read before the peak is reset, so memory already held is subtracted and an
    // earlier high-water mark does not count.
    const size_t before = ResidentBytes();
    ResetPeakRss();
    Stopwatch watch;
    fetch.ok = download.Download(target.string(), url) == 1;
    fetch.time = watch.Elapsed();
    const size_t peak = PeakResidentBytes();
    // The values are unsigned: if the peak lies below the baseline, say 49 MiB against 50, this
    // gives 0 instead of wrapping to a huge number.
    fetch.peakBytes = peak > before ? peak - before : 0;
    return fetch;
}

Fetch FetchWithCurl(const std::filesystem::path& target, const std::string& url) {
    std::filesystem::remove(target);
    Fetch fetch;
    std::string path = target.string(), address = url;
    char* argv[] = {const_cast<char*>("curl"), const_cast<char*>("-s"), const_cast<char*>("-o"), path.data(),
                    address.data(), nullptr};
    Stopwatch watch;
    pid_t pid = 0;
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv, environ) != 0) return fetch;
    int status = 0;
    rusage usage{};
    // wait4 both reaps curl and returns the usage of that one child; an early return leaves ok
    // false.
    if (wait4(pid, &status, 0, &usage) != pid) return fetch;
    fetch.time = watch.Elapsed();
    // Linux gives ru_maxrss in KiB, so 20480 becomes 20 MiB in bytes.
    fetch.peakBytes = static_cast<size_t>(usage.ru_maxrss) * 1024;
    fetch.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return fetch;
}

bool Complete(const std::filesystem::path& file, size_t bytes) {
    std::error_code ec;
    // With an error code, a missing file gives false instead of throwing.
    return std::filesystem::file_size(file, ec) == bytes && !ec;
}

void BM_Download(benchmark::State& state) {
    const size_t bytes = Config().downloadMiB << 20;
    const std::string url = Server().Url("/body");
    const auto target = Config().dir / "body.bin";
    Best ours, curl;
    size_t ourPeak = 0, curlPeak = 0;
    int round = 0;
    for (auto _ : state) {
        // Each side goes first in turn, so neither always meets the other's writeback.
        Fetch a, b;
        if (round++ % 2 == 0) {
            a = FetchWithVHttpDownload(target, url);
            // This check must precede curl's fetch, which removes the same target.
            a.ok = a.ok && Complete(target, bytes);
            b = FetchWithCurl(target, url);
        } else {
            b = FetchWithCurl(target, url);
            b.ok = b.ok && Complete(target, bytes);
            a = FetchWithVHttpDownload(target, url);
        }
        const bool lastComplete = Complete(target, bytes);
        if (!a.ok || !b.ok || !lastComplete) {
            state.SkipWithError(!a.ok ? "VHttpDownload did not fetch the whole body"
                                      : "curl is missing or did not fetch the whole body");
            break;
        }
        state.SetIterationTime(ours.Add(a.time));
        ourPeak = std::max(ourPeak, a.peakBytes);
        curl.Add(b.time);
        curlPeak = std::max(curlPeak, b.peakBytes);
    }
    std::filesystem::remove(target);
    const double mib = static_cast<double>(Config().downloadMiB);
    state.counters["MiB"] = mib;
    state.counters["ours_MiB_s"] = mib / ours.wall;
    state.counters["curl_MiB_s"] = mib / curl.wall;
    // Above 1 means VHttpDownload was faster: 2.0 s for curl against 1.6 s gives 1.25.
    state.counters["throughput_vs_curl"] = curl.wall / ours.wall;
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
