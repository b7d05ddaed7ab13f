// The patch list at catalogue size: FillList of n records plus the list's first paint,
// against the bare load of the same records from the database; one page of scrolling (move
// and repaint) in a list of n/10 and of n rows, whose ratio shows whether a scroll step
// depends on the row count; and the memory the filled list takes.
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QImage>

#include "catalogue_generator.h"
#include "mainwnd/fill_list.h"
#include "mainwnd/list_view_mgr.h"
#include "mainwnd/scroll_math.h"
#include "mainwnd/vul_list_ctrl.h"
#include "patchdb/nuv_global_upgrade.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "platform/text.h"
#include "shell/nuv_global_config.h"
#include "skin/resource/skin_reload.h"

namespace {

using Clock = std::chrono::steady_clock;
size_t gRecords = 100000;
std::filesystem::path gDir;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// The records as the window gets them: loaded by GetPatchListFromLocalDB from a database.
std::wstring FilledDb(size_t n) {
    const std::wstring path = platform::Utf8ToWide((gDir / ("filled-" + std::to_string(n) + ".db")).string());
    if (!std::filesystem::exists(gDir / ("filled-" + std::to_string(n) + ".db"))) {
        NuvGlobalUpgrade::CreateDatabase(path);
        patchdb::AddNewPath2DB(path, patchdbbench::GenerateCatalogue(n));
    }
    return path;
}

PatchFileRefs LoadRecords(size_t n, double* seconds = nullptr) {
    auto& list = patchdb::PatchList();
    list.clear();
    const std::wstring db = FilledDb(n);
    auto start = Clock::now();
    patchdb::GetPatchListFromLocalDB(db);
    if (seconds) *seconds = Since(start);
    PatchFileRefs refs;
    for (auto& r : list) refs.push_back(r.get());
    return refs;
}

std::unique_ptr<mainwnd::CVulListCtrl> NewList() {
    auto list = std::make_unique<mainwnd::CVulListCtrl>(nullptr, 3210);
    list->resize(598, 305);  // the list area of the main window
    return list;
}

// The view's whole window painted, as its first paint does.
void Paint(mainwnd::CVulListCtrl& list, QImage& buffer) {
    mainwnd::CListViewMgr* view = list.View();
    if (buffer.size() != view->size()) buffer = QImage(view->size(), QImage::Format_ARGB32_Premultiplied);
    list.View()->DrawItems(buffer, {0, 0, view->width(), view->height()});
}

void BM_FillListAndFirstPaint(benchmark::State& state) {
    // The bare load, best of three; the last load's records are the ones filled.
    double bestLoad = 1e9;
    PatchFileRefs records;
    for (int i = 0; i < 3; ++i) {
        double load = 0;
        records = LoadRecords(gRecords, &load);
        bestLoad = std::min(bestLoad, load);
    }
    double best = 1e9;
    QImage buffer;
    for (auto _ : state) {
        auto list = NewList();
        auto start = Clock::now();
        mainwnd::FillList(*list, records, records, mainwnd::ListTab::Undownloaded);
        Paint(*list, buffer);
        const double t = Since(start);
        state.SetIterationTime(t);
        best = std::min(best, t);
    }
    state.counters["records"] = static_cast<double>(records.size());
    state.counters["best_ms"] = best * 1000;
    state.counters["load_best_ms"] = bestLoad * 1000;
    state.counters["ratio_to_load"] = best / bestLoad;
}

// Best time of one page step (scroll and repaint the window) over a list of n rows.
double PageStep(size_t n, int steps) {
    const PatchFileRefs records = LoadRecords(n);
    auto list = NewList();
    mainwnd::FillList(*list, records, records, mainwnd::ListTab::Undownloaded);
    QImage buffer;
    Paint(*list, buffer);
    double best = 1e9;
    for (int i = 0; i < steps; ++i) {
        auto start = Clock::now();
        list->View()->ScrollBy(mainwnd::kPageStep);
        Paint(*list, buffer);
        best = std::min(best, Since(start));
    }
    return best;
}

void BM_PageScroll(benchmark::State& state) {
    double small = 0, large = 0;
    for (auto _ : state) {
        small = PageStep(gRecords / 10, 200);
        large = PageStep(gRecords, 200);
        state.SetIterationTime(large);
    }
    state.counters["step_us_small"] = small * 1e6;
    state.counters["step_us_large"] = large * 1e6;
    state.counters["large_to_small"] = large / small;
}

void BM_ListMemory(benchmark::State& state) {
    const PatchFileRefs records = LoadRecords(gRecords);
    size_t grown = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const size_t before = ResidentBytes();
        auto list = NewList();
        mainwnd::FillList(*list, records, records, mainwnd::ListTab::Undownloaded);
        QImage buffer;
        Paint(*list, buffer);
        grown = ResidentBytes() - before;
        state.SetIterationTime(0.001);
    }
    state.counters["list_mib"] = static_cast<double>(grown) / (1 << 20);
    state.counters["bytes_per_row"] = static_cast<double>(grown) / static_cast<double>(records.size());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--records=", 10) == 0) gRecords = std::stoul(argv[i] + 10);
        else rest.push_back(argv[i]);
    }
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    skin::ReloadSkin();
    skin::LoadStringTable();
    char pattern[] = "/tmp/mainwnd-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    gDir = pattern;
    NuvGlobalConfig::Instance().Initialize(platform::Utf8ToWide((gDir / "patchdesk").string()));

    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RegisterBenchmark("FillListAndFirstPaint", BM_FillListAndFirstPaint)->UseManualTime()->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PageScroll", BM_PageScroll)->UseManualTime()->Iterations(1)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ListMemory", BM_ListMemory)->UseManualTime()->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(gDir);
    return 0;
}
