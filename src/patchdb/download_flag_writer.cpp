#include "patchdb/download_flag_writer.h"

#include "patchdb/cpp_sqlite3.h"
#include "patchdb/db_operation.h"
#include "patchdb/patch_list.h"
#include "platform/files.h"
#include "platform/text.h"
#include "shell/log_writer.h"

namespace patchdb {

namespace {
constexpr char kTag[] = "NuvPatchDownloadLogic::SetDownloadFlag";
}

DownloadFlagWriter::DownloadFlagWriter(std::wstring path) : path_(std::move(path)) {}

DownloadFlagWriter::~DownloadFlagWriter() { Close(); }

void DownloadFlagWriter::Close() {
    statement_.reset();  // before its connection
    db_.reset();
}

int DownloadFlagWriter::Flag(PatchFileRecord& record) {
    try {
        if (!db_) {
            if (!platform::FileOpenable(path_)) {
                NUV_LOG(kTag, __LINE__, "not found database!");
                return kResultFileNotFound;
            }
            db_ = std::make_unique<CppSQLite3DB>();
            db_->Open(platform::WideToUtf8(path_));
            // A commit in a write-ahead log with synchronous=NORMAL is written, not synced:
            // it survives the end of the program however it ends (kill -9 included), and a
            // power cut can take the latest flags but never damages the database. A synced
            // rollback journal costs several syncs per file, more than a small file's transfer.
            try {
                db_->ExecScript("PRAGMA journal_mode=WAL");
                db_->ExecScript("PRAGMA synchronous=NORMAL");
            } catch (const CppSQLite3Exception&) {
                // Busy or not possible on this file system: each flag is still committed, only
                // slower.
            }
            statement_ = std::make_unique<CppSQLite3Statement>(
                db_->Prepare("UPDATE HostSysLeakScanInfo SET State = State | 1 WHERE Bulletin_url = ? "));
        }
        CatalogueRowsWritten();
        statement_->BindText(1, record.DownURL.Ansi());
        statement_->Execute();
        record.State = kStateDownloaded;  // the downloaded bit alone
        return kResultOk;
    } catch (const CppSQLite3Exception& error) {
        detail::LogDbFailure(kTag, __LINE__, "open database error!", error);
        Close();
        return kResultDbError;
    }
}

}  // namespace patchdb
