#pragma once
// The downloaded flags of one run of the download worker. A batch of small files must not
// pay for a new connection per file, yet a crash may lose at most the file in transfer:
// one connection serves the whole run, and each flag is its own committed statement,
// done before Flag returns and so before the next file starts.
#include <memory>
#include <string>

#include "patchdb/patch_record.h"

class CppSQLite3DB;
class CppSQLite3Statement;

namespace patchdb {

class DownloadFlagWriter {
public:
    explicit DownloadFlagWriter(std::wstring path);
    ~DownloadFlagWriter();
    DownloadFlagWriter(const DownloadFlagWriter&) = delete;
    DownloadFlagWriter& operator=(const DownloadFlagWriter&) = delete;

    // SetDownloadFlag for one record: State | 1 in the database, exactly 1 in memory.
    // 0, 2 (no database) or 5 (database failure, logged); after a failure the next flag
    // opens the database afresh.
    int Flag(PatchFileRecord& record);

private:
    void Close();

    std::wstring path_;
    std::unique_ptr<CppSQLite3DB> db_;
    std::unique_ptr<CppSQLite3Statement> statement_;
};

}  // namespace patchdb
