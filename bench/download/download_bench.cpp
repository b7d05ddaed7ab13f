// Patch downloads on loopback, each side measured against its baseline alternately in the
// same run, so that the noise of a shared machine falls on both alike. The server answers
// every request after --delay milliseconds, and with --link paces what it sends through
// all connections together to that many Mbit/s, as a shaped link would.
//   BM_BatchAgainstCurl  N files through the download queue (--jobs at once), against one
//                        "curl -K" process fetching the same addresses one after another
//   BM_BatchAgainstCurlParallel
//                        the same against "curl --parallel --parallel-max 8 -K" (--curl-max N), through
//                        the shaped link and without it
//   BM_BigFileAgainstCurl  one large file through the queue, against "curl -o"
//   BM_DigestCheck       one large file named after its SHA-1 (hashed as it arrives and
//                        checked), against the same file under a name without a digest
//   BM_RateLimit         the queue under a limit of --rate-kb KiB/s for --rate-seconds:
//                        the rate measured over the whole run, as a share of the limit
//   BM_MemoryPerFile     the peak resident size after a queue of --files small files and
//                        after one of ten times as many; the peak is the whole process's,
//                        so run it alone: --benchmark_filter=Memory --big=1048576
//   download_bench [--files=200] [--size=1048576] [--big=1073741824] [--delay=50]
//                  [--link=100] [--jobs=4] [--rate-kb=5120] [--rate-seconds=30] [options]
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "download/nuv_patch_download_logic.h"
#include "download/nuv_patch_update_callback.h"
#include "download/transfer_rate.h"
#include "patchdb/cpp_sqlite3.h"
#include "patchdb/nuv_global_upgrade.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "platform/sha1_digest.h"
#include "platform/text.h"
#include "shell/log_writer.h"
#include "shell/nuv_global_config.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

int g_files = 200;
size_t g_size = 1 << 20;
size_t g_big = size_t(1) << 30;
int g_delayMs = 50;
int g_linkMbit = 100;
int g_jobs = 4;
int g_curlMax = 8;  // curl's transfers at once (--curl-max)
int g_rateKB = 5120;
int g_rateSeconds = 30;
constexpr size_t kMemorySize = 16 << 10;  // the files of the memory comparison
bool g_shaped = true;                        // the server paces to g_linkMbit now
fs::path g_root;
std::string g_baseUrl;
std::string g_small, g_large;  // the bodies the server sends
std::string g_bigDigestName;
struct Totals {
    double seconds = 0;
    int runs = 0;
    void Add(double s) {
        seconds += s;
        ++runs;
    }
    double Mean() const { return runs ? seconds / runs : 0; }
};
Totals g_queue, g_curl, g_checked, g_unchecked, g_queueParallel[2], g_curlParallel[2], g_bigQueue, g_bigCurl;

// The shaped link: every chunk any connection sends takes its turn on one line of the
// given speed.
class Link {
public:
    void Send(size_t bytes) {
        if (!g_shaped || g_linkMbit <= 0) return;
        const auto cost = std::chrono::nanoseconds(static_cast<int64_t>(bytes * 8 * 1000.0 / g_linkMbit));
        std::chrono::steady_clock::time_point start;
        {
            std::lock_guard<std::mutex> guard(lock_);
            start = std::max(std::chrono::steady_clock::now(), next_);
            next_ = start + cost;
        }
        std::this_thread::sleep_until(start + cost);
    }

private:
    std::mutex lock_;
    std::chrono::steady_clock::time_point next_{};
};
Link g_link;

class EndWaiter : public INuvPatchUpdateCallback {
public:
    int OnDownloadNotify(int event, DownloadEventBlock*, int) override {
        if (event == kDownloadQueueEnded) {
            std::lock_guard<std::mutex> guard(lock_);
            ended_ = true;
            cv_.notify_all();
        }
        return 1;
    }
    int OnInstallNotify(int, InstallEventBlock*) override { return 0; }
    int OnSynchronNotify(int, SyncProgressBlock*) override { return 0; }
    void Wait() {
        std::unique_lock<std::mutex> guard(lock_);
        cv_.wait(guard, [this] { return ended_; });
        ended_ = false;
    }

private:
    std::mutex lock_;
    std::condition_variable cv_;
    bool ended_ = false;
};

void ClearFolder(const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
}

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every record of PatchList whose address ends with one of `names` (all when empty) is
// downloaded anew by the queue: the KB folder is emptied and the flags cleared first.
bool RunQueue(NuvPatchDownloadLogic& logic, EndWaiter& waiter, const std::vector<std::string>& names, double& seconds) {
    auto& config = NuvGlobalConfig::Instance();
    ClearFolder(platform::WideToUtf8(config.KbDir()));
    PatchFileRefs wanted;
    for (auto& record : patchdb::PatchList()) {
        const std::string file = platform::WideToUtf8(record->FileName());
        bool match = names.empty();
        for (const auto& name : names) match = match || file == name;
        if (match) wanted.push_back(record.get());
    }
    for (PatchFileRecord* record : wanted) record->State = 0;
    CppSQLite3DB db;
    db.Open(platform::WideToUtf8(config.LocalDbPath()));
    db.ExecScript("UPDATE HostSysLeakScanInfo SET State = 0");
    db.Close();
    seconds = Seconds([&] {
        for (PatchFileRecord* record : wanted) logic.AddTask(record, 0);
        logic.Start();
        waiter.Wait();
    });
    for (PatchFileRecord* record : wanted)
        if (record->State != kStateDownloaded) return false;
    return true;
}

bool RunCurl(std::vector<std::string> args, double& seconds) {
    ClearFolder(g_root / "curl");
    args.insert(args.begin(), {"curl", "-s", "--no-progress-meter", "--fail"});
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int status = -1;
    seconds = Seconds([&] {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    });
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool RunCurlConfig(double& seconds) { return RunCurl({"-K", (g_root / "curl.conf").string()}, seconds); }

std::vector<std::string> BatchNames(int count, const char* prefix = "kb") {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(prefix + std::to_string(i) + ".msu");
    return names;
}

// A queue that fetches --jobs files at once.
struct Queue {
    Queue() {
        logic.SetCallback(&waiter);
        NuvNetOptions options;
        options.maxTransfers = g_jobs;
        logic.SetNetOptions(options);
    }
    EndWaiter waiter;
    NuvPatchDownloadLogic logic;
};

// Runs both sides in turn, the one going first alternating.
template <typename Ours, typename Theirs>
void Alternate(benchmark::State& state, Totals& ours, Totals& theirs, Ours runOurs, Theirs runTheirs) {
    bool theirsFirst = false;
    for (auto _ : state) {
        double a = 0, b = 0;
        const bool ok = theirsFirst ? runTheirs(b) && runOurs(a) : runOurs(a) && runTheirs(b);
        theirsFirst = !theirsFirst;
        if (!ok) state.SkipWithError("a file was not downloaded");
        ours.Add(a);
        theirs.Add(b);
        state.SetIterationTime(a);
    }
    state.counters["ratio"] = theirs.Mean() > 0 ? ours.Mean() / theirs.Mean() : 0;
}

void BM_BatchAgainstCurl(benchmark::State& state) {
    Queue queue;
    const auto names = BatchNames(g_files);
    g_shaped = false;
    Alternate(state, g_queue, g_curl, [&](double& t) { return RunQueue(queue.logic, queue.waiter, names, t); }, RunCurlConfig);
    state.SetBytesProcessed(state.iterations() * g_files * static_cast<int64_t>(g_size));
}

// range(0): 1 through the shaped link, 0 without shaping.
void BM_BatchAgainstCurlParallel(benchmark::State& state) {
    Queue queue;
    const auto names = BatchNames(g_files);
    const int shaped = static_cast<int>(state.range(0));
    g_shaped = shaped == 1;
    Alternate(
        state, g_queueParallel[shaped], g_curlParallel[shaped],
        [&](double& t) { return RunQueue(queue.logic, queue.waiter, names, t); },
        [](double& t) {
            return RunCurl({"--parallel", "--parallel-max", std::to_string(g_curlMax), "-K", (g_root / "curl.conf").string()}, t);
        });
    g_shaped = false;
    state.SetBytesProcessed(state.iterations() * g_files * static_cast<int64_t>(g_size));
}

void BM_BigFileAgainstCurl(benchmark::State& state) {
    Queue queue;
    g_shaped = false;
    Alternate(
        state, g_bigQueue, g_bigCurl, [&](double& t) { return RunQueue(queue.logic, queue.waiter, {"big.msu"}, t); },
        [](double& t) { return RunCurl({"-o", (g_root / "curl/big.msu").string(), g_baseUrl + "big.msu"}, t); });
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(g_big));
}

double g_rateShare = 0;

void BM_RateLimit(benchmark::State& state) {
    Queue queue;
    g_shaped = false;
    const int64_t limit = int64_t{g_rateKB} * 1024;
    const int count = static_cast<int>(std::max<int64_t>(1, limit * g_rateSeconds / static_cast<int64_t>(g_size)));
    const auto names = BatchNames(std::min(count, g_files));
    TransferRate::Instance().SetLimit(limit);
    for (auto _ : state) {
        double seconds = 0;
        if (!RunQueue(queue.logic, queue.waiter, names, seconds)) state.SkipWithError("a file was not downloaded");
        g_rateShare = static_cast<double>(names.size() * g_size) / seconds / static_cast<double>(limit);
        state.SetIterationTime(seconds);
    }
    TransferRate::Instance().SetLimit(0);
    state.counters["share_of_limit"] = g_rateShare;
}

long g_peakSmall = 0, g_peakLarge = 0;

long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_MemoryPerFile(benchmark::State& state) {
    Queue queue;
    g_shaped = false;
    for (auto _ : state) {
        double seconds = 0;
        bool ok = RunQueue(queue.logic, queue.waiter, BatchNames(g_files, "m"), seconds);
        g_peakSmall = PeakKiB();
        ok = ok && RunQueue(queue.logic, queue.waiter, BatchNames(g_files * 10, "m"), seconds);
        g_peakLarge = PeakKiB();
        if (!ok) state.SkipWithError("a file was not downloaded");
        state.SetIterationTime(seconds);
    }
    state.counters["peak_kib_small"] = static_cast<double>(g_peakSmall);
    state.counters["peak_kib_large"] = static_cast<double>(g_peakLarge);
}

void BM_DigestCheck(benchmark::State& state) {
    EndWaiter waiter;
    NuvPatchDownloadLogic logic;
    logic.SetCallback(&waiter);
    NuvNetOptions options;
    options.maxTransfers = g_jobs;
    logic.SetNetOptions(options);
    g_shaped = false;
    bool plainFirst = false;
    for (auto _ : state) {
        double checked = 0, unchecked = 0;
        // The queue hashes a file only when its name carries a digest.
        auto withCheck = [&] { return RunQueue(logic, waiter, {g_bigDigestName}, checked); };
        auto without = [&] { return RunQueue(logic, waiter, {"big.msu"}, unchecked); };
        const bool ok = plainFirst ? without() && withCheck() : withCheck() && without();
        plainFirst = !plainFirst;
        if (!ok) state.SkipWithError("the large file was not downloaded");
        g_checked.Add(checked);
        g_unchecked.Add(unchecked);
        state.SetIterationTime(checked);
    }
    state.counters["ratio"] = g_unchecked.Mean() > 0 ? g_checked.Mean() / g_unchecked.Mean() : 0;
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(g_big));
}

BENCHMARK(BM_BatchAgainstCurl)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_BatchAgainstCurlParallel)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_BigFileAgainstCurl)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_DigestCheck)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_RateLimit)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_MemoryPerFile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

bool TakeFlag(const std::string& arg, const char* name, long long& value) {
    const std::string prefix = std::string("--") + name + "=";
    if (arg.rfind(prefix, 0) != 0) return false;
    value = std::atoll(arg.c_str() + prefix.size());
    return true;
}

std::string Pattern(size_t size, int seed) {
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>(i * 31 + i / 4093 + seed);
    return body;
}

// Serves `body` from memory, so the server costs both sides the same and reads no disk;
// after the server's delay, and through the link when it is shaped.
void ServeFromMemory(httplib::Server& server, const std::string& pattern, const std::string& body) {
    server.Get(pattern, [&body](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(g_delayMs));
        res.set_content_provider(body.size(), "application/octet-stream",
                                 [&body](size_t offset, size_t length, httplib::DataSink& sink) {
                                     const size_t chunk = std::min<size_t>(length, g_shaped ? 1 << 14 : 1 << 18);
                                     g_link.Send(chunk);
                                     return sink.write(body.data() + offset, chunk);
                                 });
    });
}

std::unique_ptr<PatchFileRecord> Record(const std::string& name, size_t size) {
    auto record = std::make_unique<PatchFileRecord>();
    record->KB = std::make_shared<PatchKbRecord>();
    record->KB->KBID = L"KB" + platform::Utf8ToWide(name);
    record->DownURL = platform::Utf8ToWide(g_baseUrl + name);
    record->Size = static_cast<int64_t>(size);
    return record;
}

}  // namespace

int main(int argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        long long value = 0;
        if (TakeFlag(argv[i], "files", value)) g_files = static_cast<int>(value);
        else if (TakeFlag(argv[i], "size", value)) g_size = static_cast<size_t>(value);
        else if (TakeFlag(argv[i], "big", value)) g_big = static_cast<size_t>(value);
        else if (TakeFlag(argv[i], "delay", value)) g_delayMs = static_cast<int>(value);
        else if (TakeFlag(argv[i], "link", value)) g_linkMbit = static_cast<int>(value);
        else if (TakeFlag(argv[i], "jobs", value)) g_jobs = static_cast<int>(value);
        else if (TakeFlag(argv[i], "curl-max", value)) g_curlMax = static_cast<int>(value);
        else if (TakeFlag(argv[i], "rate-kb", value)) g_rateKB = static_cast<int>(value);
        else if (TakeFlag(argv[i], "rate-seconds", value)) g_rateSeconds = static_cast<int>(value);
        else argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);

    char pattern[] = "/tmp/download_bench.XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    g_root = pattern;
    fs::create_directories(g_root / "app");
    g_small = Pattern(g_size, 0);
    g_large = Pattern(g_big, 1);
    platform::Sha1Digest digest;
    digest.Update(g_large);
    g_bigDigestName = "big_" + digest.Hex() + ".msu";

    httplib::Server server;
    // Room for both sides' connections, kept open between their runs.
    server.new_task_queue = [] { return new httplib::ThreadPool(48); };
    server.set_keep_alive_max_count(100000);
    const std::string memoryBody = Pattern(kMemorySize, 2);
    ServeFromMemory(server, "/files/m[0-9]+\\.msu", memoryBody);
    ServeFromMemory(server, "/files/kb[0-9]+\\.msu", g_small);
    ServeFromMemory(server, "/files/big.*", g_large);
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    g_baseUrl = "http://127.0.0.1:" + std::to_string(port) + "/files/";

    // A program folder with its database and catalogue, as the window would have it.
    NuvGlobalConfig::Instance().Initialize(platform::Utf8ToWide((g_root / "app/patchdesk").string()));
    LogWriter::Instance().Start(NuvGlobalConfig::Instance().ModuleDir() + L"Patchdesk.log");
    const std::wstring db = NuvGlobalConfig::Instance().LocalDbPath();
    NuvGlobalUpgrade::CreateDatabase(db);
    PatchFileList records;
    std::ofstream curlConfig(g_root / "curl.conf");
    for (int i = 0; i < g_files; ++i) {
        records.push_back(Record("kb" + std::to_string(i) + ".msu", g_size));
        curlConfig << "url = \"" << g_baseUrl << "kb" << i << ".msu\"\noutput = \"" << (g_root / "curl").string() << "/kb" << i
                   << ".msu\"\n";
    }
    curlConfig.close();
    for (int i = 0; i < g_files * 10; ++i) records.push_back(Record("m" + std::to_string(i) + ".msu", kMemorySize));
    records.push_back(Record(g_bigDigestName, g_big));
    records.push_back(Record("big.msu", g_big));
    patchdb::AddNewPath2DB(db, records);
    for (auto& record : records) patchdb::PatchList().push_back(std::move(record));

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_queue.runs)
        std::printf("%d files of %zu bytes: download queue %.3f s, curl -K %.3f s, ratio %.3f (%d alternating runs)\n", g_files,
                    g_size, g_queue.Mean(), g_curl.Mean(), g_queue.Mean() / g_curl.Mean(), g_queue.runs);
    if (g_checked.runs)
        std::printf("one file of %zu bytes: with the digest check %.3f s, without %.3f s, ratio %.3f (%d alternating runs)\n",
                    g_big, g_checked.Mean(), g_unchecked.Mean(), g_checked.Mean() / g_unchecked.Mean(), g_checked.runs);
    for (int shaped : {1, 0})
        if (g_queueParallel[shaped].runs)
            std::printf("%d files of %zu bytes, %d ms delay, %s: queue (%d at once) %.3f s, curl --parallel-max %d %.3f s, ratio %.3f\n",
                        g_files, g_size, g_delayMs, shaped ? ("link " + std::to_string(g_linkMbit) + " Mbit/s").c_str() : "unshaped",
                        g_jobs, g_queueParallel[shaped].Mean(), g_curlMax, g_curlParallel[shaped].Mean(),
                        g_queueParallel[shaped].Mean() / g_curlParallel[shaped].Mean());
    if (g_bigQueue.runs)
        std::printf("one file of %zu bytes: queue %.3f s, curl -o %.3f s, ratio %.3f\n", g_big, g_bigQueue.Mean(), g_bigCurl.Mean(),
                    g_bigQueue.Mean() / g_bigCurl.Mean());
    if (g_rateShare > 0) std::printf("limit %d KiB/s over about %d s: measured rate %.4f of the limit\n", g_rateKB, g_rateSeconds, g_rateShare);
    if (g_peakLarge > 0)
        std::printf("peak resident size: %ld KiB after a queue of %d files, %ld KiB after one of %d\n", g_peakSmall, g_files,
                    g_peakLarge, g_files * 10);
    LogWriter::Instance().Stop();
    server.stop();
    serving.join();
    fs::remove_all(g_root);
    return 0;
}
