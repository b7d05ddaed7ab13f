// The patch list at catalogue size: FillList of n records plus the list's first paint,
// against the bare load of the same records from the database; one page of scrolling (move
// and repaint) in a list of n/10 and of n rows, whose ratio shows whether a scroll step
// depends on the row count; the memory the filled list takes; the window's opening after
// the catalogue is read (the two views, the fill, the first paint, each timed as the event
// it is on the window's thread) and a click on the downloaded tab.
//
//   QT_QPA_PLATFORM=offscreen [MAINWND_BENCH_KEEP=1] build/bin/mainwnd_bench [--records=1000000]
//
// With MAINWND_BENCH_KEEP the scratch folder stays, with its databases ("filled-N.db"): a
// catalogue of that size for the program itself.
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
#include "download/nuv_patch_install_logic.h"
#include "mainwnd/fill_list.h"
#include "mainwnd/list_view_mgr.h"
#include "mainwnd/scroll_math.h"
#include "mainwnd/vul_list_ctrl.h"
#include "patchdb/filter_criteria.h"
#include "patchdb/nuv_global_upgrade.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "patchdb/patch_views.h"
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

// The window's opening once the catalogue is read: the two views of the not-downloaded tab
// and the rows made from them (the opening's own thread), then, on the window's thread, the
// list taking the rows with the count of ticked rows (one event) and the first paint (another).
void BM_WindowOpening(benchmark::State& state) {
    const PatchFileRefs records = LoadRecords(gRecords);
    // Every record listed, not only those the endpoints asked for.
    patchdb::FilterCriteria criteria = patchdb::GetFilterCriteria();
    criteria.FilterScope = 0;
    patchdb::SetFilterCriteria(criteria);
    double views = 1e9, prepare = 1e9, apply = 1e9, paint = 1e9;
    QImage buffer;
    int ticked = 0;
    for (auto _ : state) {
        auto list = NewList();
        auto start = Clock::now();
        const PatchFileRefs& filtered = patchdb::GetFilteredView();
        const PatchFileRefs& all = filtered.empty() ? patchdb::GetUndownloadedView() : filtered;
        views = std::min(views, Since(start));
        start = Clock::now();
        mainwnd::PreparedFill fill = mainwnd::PrepareFill(filtered, all, mainwnd::ListTab::Undownloaded);
        prepare = std::min(prepare, Since(start));
        start = Clock::now();
        mainwnd::ApplyFill(*list, std::move(fill));
        ticked = 0;
        for (int i = 0; i < list->GetItemCount(); ++i) ticked += list->IsTicked(i) && list->GetItemData(i);
        apply = std::min(apply, Since(start));
        start = Clock::now();
        Paint(*list, buffer);
        paint = std::min(paint, Since(start));
        state.SetIterationTime(views + prepare + apply + paint);
    }
    state.counters["listed"] = static_cast<double>(patchdb::GetFilteredView().size());
    state.counters["ticked"] = ticked;
    state.counters["views_ms"] = views * 1000;
    state.counters["prepare_ms"] = prepare * 1000;
    state.counters["apply_ms"] = apply * 1000;
    state.counters["paint_ms"] = paint * 1000;
    state.counters["longest_event_ms"] = std::max(apply, paint) * 1000;
}

// A click on "已下载" with 200 downloaded files in KB: the install list, the downloaded
// list's fill and its paint; the worst and the best of six clicks. The index of the
// patches by file name is made first, as the window's opening makes it on its own thread.
void BM_TabSwitch(benchmark::State& state) {
    const PatchFileRefs records = LoadRecords(gRecords);
    const std::filesystem::path kb = platform::WideToUtf8(NuvGlobalConfig::Instance().KbDir());
    std::filesystem::create_directories(kb);
    for (size_t i = 0; i < 200 && i < records.size(); ++i)
        std::ofstream(kb / platform::WideToUtf8(records[i * (records.size() / 200)]->FileName())) << "x";
    NuvPatchInstallLogic logic;
    QImage buffer;
    double index = 0, worst = 0, best = 1e9;
    size_t listed = 0;
    malloc_trim(0);
    const size_t before = ResidentBytes();
    for (auto _ : state) {
        auto start = Clock::now();
        logic.FileNames().Refresh();
        index = Since(start);
        for (int click = 0; click < 6; ++click) {
            auto list = NewList();
            start = Clock::now();
            const PatchFileRefs& downloaded = logic.GetInstallList();
            mainwnd::FillList(*list, downloaded, {}, mainwnd::ListTab::Downloaded);
            Paint(*list, buffer);
            const double t = Since(start);
            listed = downloaded.size();
            worst = std::max(worst, t);
            best = std::min(best, t);
        }
        state.SetIterationTime(worst);
    }
    state.counters["downloaded"] = static_cast<double>(listed);
    state.counters["index_ms"] = index * 1000;
    state.counters["click_worst_ms"] = worst * 1000;
    state.counters["click_best_ms"] = best * 1000;
    state.counters["grown_mib"] = static_cast<double>(ResidentBytes() - before) / (1 << 20);
    std::filesystem::remove_all(kb);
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
    benchmark::RegisterBenchmark("WindowOpening", BM_WindowOpening)->UseManualTime()->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TabSwitch", BM_TabSwitch)->UseManualTime()->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (std::getenv("MAINWND_BENCH_KEEP")) std::printf("kept %s\n", gDir.c_str());
    else std::filesystem::remove_all(gDir);
    return 0;
}
