#pragma once
// Records from rows of HostSysLeakScanInfo, for every reading that makes them. Internal
// to patchdb.
#include <array>
#include <memory>
#include <string_view>

#include "patchdb/cpp_sqlite3.h"
#include "patchdb/patch_record.h"

namespace patchdb::detail {

// The columns a reading selects, in this order (a reading may take them from other tables).
inline constexpr char kRecordColumns[] =
    "KBID, Issueddate, OSName,OffiName, OSSpID, Severity, Bulletin_url, State, Category, Name, Size";
enum RecordColumn { kKbid, kIssueddate, kOsName, kOffiName, kOsSpId, kSeverity, kBulletinUrl, kState, kCategory, kName, kSize };

class RecordRows {
public:
    // The KB record the row gives.
    std::shared_ptr<PatchKbRecord> Kb(const CppSQLite3Query& row) const;
    // The file record's own fields.
    void Fill(const CppSQLite3Query& row, PatchFileRecord& record);

private:
    // The system and Office name lists and the service-pack numbers are a handful of values
    // repeated over the catalogue: the last few seen are matched on their bytes, so most
    // rows find theirs without the process-wide table.
    class RecentTexts {
    public:
        SharedText Get(std::string_view bytes);

    private:
        static constexpr size_t kKept = 16;
        std::array<SharedText, kKept> recent_{};
        size_t last_ = 0, next_ = 0;
    };
    RecentTexts names_, spIds_;
};

}  // namespace patchdb::detail
