// Patch downloads on loopback, each side measured against its baseline alternately in the
// same run, so that the noise of a shared machine falls on both alike:
//   BM_BatchAgainstCurl  N small files through the download queue, against one
//                        "curl -K" process fetching the same addresses (one process,
//                        connection reuse: the fair baseline)
//   BM_DigestCheck       one large file named after its SHA-1 (hashed as it arrives and
//                        checked), against the same file under a name without a digest
//   download_bench [--files=200] [--size=1048576] [--big=1073741824] [benchmark options]
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <spawn.h>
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
Totals g_queue, g_curl, g_checked, g_unchecked;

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

bool RunCurlConfig(double& seconds) {
    ClearFolder(g_root / "curl");
    std::string config = (g_root / "curl.conf").string();
    char* argv[] = {const_cast<char*>("curl"), const_cast<char*>("-s"), const_cast<char*>("-K"), config.data(), nullptr};
    int status = -1;
    seconds = Seconds([&] {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv, environ) == 0) waitpid(pid, &status, 0);
    });
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_BatchAgainstCurl(benchmark::State& state) {
    EndWaiter waiter;
    NuvPatchDownloadLogic logic;
    logic.SetCallback(&waiter);
    std::vector<std::string> names;
    for (int i = 0; i < g_files; ++i) names.push_back("kb" + std::to_string(i) + ".msu");
    bool curlFirst = false;
    for (auto _ : state) {
        double queue = 0, curl = 0;
        bool ok = true;
        // Alternating which side goes first, so neither always finds the caches warm.
        if (curlFirst) ok = RunCurlConfig(curl) && RunQueue(logic, waiter, names, queue);
        else ok = RunQueue(logic, waiter, names, queue) && RunCurlConfig(curl);
        curlFirst = !curlFirst;
        if (!ok) state.SkipWithError("a file was not downloaded");
        g_queue.Add(queue);
        g_curl.Add(curl);
        state.SetIterationTime(queue);
    }
    state.counters["ratio"] = g_curl.Mean() > 0 ? g_queue.Mean() / g_curl.Mean() : 0;
    state.SetBytesProcessed(state.iterations() * g_files * static_cast<int64_t>(g_size));
}

void BM_DigestCheck(benchmark::State& state) {
    EndWaiter waiter;
    NuvPatchDownloadLogic logic;
    logic.SetCallback(&waiter);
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
BENCHMARK(BM_DigestCheck)->Unit(benchmark::kMillisecond)->UseManualTime();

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

// Serves `body` from memory, so the server costs both sides the same and reads no disk.
void ServeFromMemory(httplib::Server& server, const std::string& pattern, const std::string& body) {
    server.Get(pattern, [&body](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(body.size(), "application/octet-stream",
                                 [&body](size_t offset, size_t length, httplib::DataSink& sink) {
                                     return sink.write(body.data() + offset, std::min<size_t>(length, 1 << 18));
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
    LogWriter::Instance().Stop();
    server.stop();
    serving.join();
    fs::remove_all(g_root);
    return 0;
}
