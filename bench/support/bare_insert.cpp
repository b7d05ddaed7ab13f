/*
 * Copies each record into a plain row when constructed; Run then binds the rows one by one to a
 * prepared statement between begin and commit, which keeps the text conversion out of Run.
 */
#include "bare_insert.h"

#include <sqlite3.h>

#include <cstdlib>

#include "platform/text.h"

BareInsert::BareInsert(const PatchFileList& records) {
    rows_.reserve(records.size());
    // Follows Row's declaration order, not the column order Run binds in. atoi turns an empty or
    // non-numeric OSSpID into 0.
    for (const auto& r : records)
        rows_.push_back({r->DownURL.Ansi(), r->KB->KBID.Ansi(), r->KB->Name.Ansi(), r->KB->Pubdate.Ansi(),
                         r->OSName.Ansi(), r->OffiName.Ansi(), std::atoi(r->OSSpID.Ansi().c_str()), r->KB->Severity,
                         static_cast<int>(r->Category), static_cast<int>(r->State.load()), r->Size});
}

void BareInsert::Run(const std::string& path) const {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO HostSysLeakScanInfo (Bulletin_url, KBID, Name, Issueddate, Severity, OSName, "
                       "OSSpID, Category, State, OffiName, Size) VALUES( ?, ?, ?, ?, ?, ?, ?, ?, ?, ? , ? ); ",
                       -1, &stmt, nullptr);
    // Columns count from 1. SQLITE_TRANSIENT makes SQLite take its own copy of the text.
    auto text = [&stmt](int column, const std::string& s) {
        sqlite3_bind_text(stmt, column, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    };
    // Without one surrounding transaction each insert would commit on its own.
    sqlite3_exec(db, "begin transaction", nullptr, nullptr, nullptr);
    for (const Row& row : rows_) {
        text(1, row.url);
        text(2, row.kbid);
        text(3, row.name);
        text(4, row.date);
        sqlite3_bind_int(stmt, 5, row.severity);
        text(6, row.os);
        sqlite3_bind_int(stmt, 7, row.ossp);
        sqlite3_bind_int(stmt, 8, row.category);
        sqlite3_bind_int(stmt, 9, row.state);
        text(10, row.office);
        sqlite3_bind_int64(stmt, 11, row.size);
        sqlite3_step(stmt);
        // Needed before the statement can be bound and stepped again.
        sqlite3_reset(stmt);
    }
    sqlite3_exec(db, "commit transaction", nullptr, nullptr, nullptr);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
