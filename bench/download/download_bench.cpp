// Patch files through the download queue on loopback, against a shell loop of
// "curl -s -o" over the same addresses in the same run. Both fetch from one local server.
//   download_bench [--files=200] [--size=1048576] [benchmark options]
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "download/nuv_patch_download_logic.h"
#include "download/nuv_patch_update_callback.h"
#include "patchdb/cpp_sqlite3.h"
#include "patchdb/nuv_global_upgrade.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "platform/text.h"
#include "shell/log_writer.h"
#include "shell/nuv_global_config.h"

namespace {

namespace fs = std::filesystem;

int g_files = 200;
size_t g_size = 1 << 20;
fs::path g_root;
std::string g_baseUrl;
double g_logicSeconds = 0, g_curlSeconds = 0;
int g_logicRuns = 0, g_curlRuns = 0;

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

void BM_DownloadLogic(benchmark::State& state) {
    auto& config = NuvGlobalConfig::Instance();
    const fs::path kb = platform::WideToUtf8(config.KbDir());
    EndWaiter waiter;
    NuvPatchDownloadLogic logic;
    logic.SetCallback(&waiter);
    for (auto _ : state) {
        state.PauseTiming();
        ClearFolder(kb);
        // Each run flags files that are not flagged yet, in the database as well.
        for (auto& record : patchdb::PatchList()) record->State = 0;
        CppSQLite3DB db;
        db.Open(platform::WideToUtf8(config.LocalDbPath()));
        db.ExecScript("UPDATE HostSysLeakScanInfo SET State = 0");
        db.Close();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (auto& record : patchdb::PatchList()) logic.AddTask(record.get(), 0);
        logic.Start();
        waiter.Wait();
        g_logicSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++g_logicRuns;
        for (auto& record : patchdb::PatchList())
            if (record->State != kStateDownloaded) state.SkipWithError("a file was not downloaded");
    }
    state.SetBytesProcessed(state.iterations() * g_files * static_cast<int64_t>(g_size));
}

void BM_CurlShellLoop(benchmark::State& state) {
    const fs::path out = g_root / "curl";
    const std::string script = "while read -r u; do curl -s -o \"" + out.string() + "/${u##*/}\" \"$u\"; done < \"" +
                               (g_root / "urls.txt").string() + "\"";
    for (auto _ : state) {
        state.PauseTiming();
        ClearFolder(out);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (std::system(script.c_str()) != 0) state.SkipWithError("the curl loop failed");
        g_curlSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++g_curlRuns;
    }
    state.SetBytesProcessed(state.iterations() * g_files * static_cast<int64_t>(g_size));
}

BENCHMARK(BM_DownloadLogic)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlShellLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

bool TakeFlag(const std::string& arg, const char* name, long long& value) {
    const std::string prefix = std::string("--") + name + "=";
    if (arg.rfind(prefix, 0) != 0) return false;
    value = std::atoll(arg.c_str() + prefix.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        long long value = 0;
        if (TakeFlag(argv[i], "files", value)) g_files = static_cast<int>(value);
        else if (TakeFlag(argv[i], "size", value)) g_size = static_cast<size_t>(value);
        else argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);

    char pattern[] = "/tmp/download_bench.XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    g_root = pattern;
    fs::create_directories(g_root / "app");
    fs::create_directories(g_root / "server/files");
    std::string body(g_size, '\0');
    for (size_t i = 0; i < g_size; ++i) body[i] = static_cast<char>(i * 31 + i / 4093);
    for (int i = 0; i < g_files; ++i) std::ofstream(g_root / "server/files" / ("kb" + std::to_string(i) + ".msu"), std::ios::binary) << body;

    httplib::Server server;
    server.set_mount_point("/files", (g_root / "server/files").string());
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
    std::ofstream urls(g_root / "urls.txt");
    for (int i = 0; i < g_files; ++i) {
        auto record = std::make_unique<PatchFileRecord>();
        record->KB = std::make_shared<PatchKbRecord>();
        record->KB->KBID = L"KB" + std::to_wstring(i);
        record->DownURL = platform::Utf8ToWide(g_baseUrl + "kb" + std::to_string(i) + ".msu");
        record->FileName = FileNameFromUrl(record->DownURL);
        record->Size = static_cast<int64_t>(g_size);
        urls << platform::WideToUtf8(record->DownURL) << "\n";
        records.push_back(std::move(record));
    }
    urls.close();
    patchdb::AddNewPath2DB(db, records);
    for (auto& record : records) patchdb::PatchList().push_back(std::move(record));

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_logicRuns && g_curlRuns) {
        const double logic = g_logicSeconds / g_logicRuns, curl = g_curlSeconds / g_curlRuns;
        std::printf("%d files of %zu bytes: download logic %.3f s, curl shell loop %.3f s, ratio %.3f\n", g_files, g_size,
                    logic, curl, logic / curl);
    }
    LogWriter::Instance().Stop();
    server.stop();
    serving.join();
    fs::remove_all(g_root);
    return 0;
}
