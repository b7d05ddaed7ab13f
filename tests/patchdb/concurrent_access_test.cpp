// Writers and a reader on separate threads, each operation with its own connection, as
// the synchronization thread and the download and import workers use the database.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "patchdb_fixture.h"

namespace patchdbtest {
namespace {

class ConcurrentAccessTest : public PatchDbTest {};

TEST_F(ConcurrentAccessTest, TwoWritersAndAReaderLoseNothing) {
    CreateDb();
    constexpr int kBatches = 20, kPerBatch = 100, kFlagged = 5;
    std::atomic<int> writersLeft{2};
    std::atomic<int> failures{0};

    auto writer = [&](const std::wstring& prefix) {
        for (int b = 0; b < kBatches; ++b) {
            PatchFileList batch;
            for (int i = 0; i < kPerBatch; ++i)
                batch.push_back(MakeRecord(L"http://x/" + prefix + std::to_wstring(b * kPerBatch + i) + L".exe",
                                           L"KB" + prefix + std::to_wstring(b)));
            if (patchdb::AddNewPath2DB(DbPath(), batch) != 0) ++failures;
            // Every other batch also flags some of what it wrote, a second kind of write
            // (one commit per record, as the download worker makes them).
            const PatchFileRefs all = RecordAddresses(batch);
            const PatchFileRefs some(all.begin(), all.begin() + kFlagged);
            if (b % 2 && patchdb::SetDownloadFlag(DbPath(), some) != 0) ++failures;
        }
        --writersLeft;
    };

    size_t lastSeen = 0;
    int reads = 0;
    std::thread a(writer, L"a"), b(writer, L"b");
    while (writersLeft > 0) {
        patchdb::PatchList().clear();
        if (patchdb::GetPatchListFromLocalDB(DbPath()) != 0) ++failures;
        // Batches are transactions: a reader sees whole batches only, and never fewer rows.
        EXPECT_EQ(patchdb::PatchList().size() % kPerBatch, 0u);
        EXPECT_GE(patchdb::PatchList().size(), lastSeen);
        lastSeen = patchdb::PatchList().size();
        ++reads;
    }
    a.join();
    b.join();

    EXPECT_EQ(failures, 0);
    EXPECT_GT(reads, 1);
    patchdb::PatchList().clear();
    ASSERT_EQ(patchdb::GetPatchListFromLocalDB(DbPath()), 0);
    EXPECT_EQ(patchdb::PatchList().size(), size_t{2 * kBatches * kPerBatch});
    EXPECT_EQ(Rows(DbFile(), "SELECT count(*) FROM HostSysLeakScanInfo WHERE State = 1")[0],
              std::to_string(kBatches * kFlagged));
}

}  // namespace
}  // namespace patchdbtest
