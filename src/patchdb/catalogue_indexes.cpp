#include "patchdb/catalogue_indexes.h"

namespace patchdb::detail {
namespace {

// Every catalogue statement looks rows up by URL, and commands on a few updates look them
// up by KB number or by flag; without these indexes each lookup reads the whole table.
constexpr char kCreateIndexes[] =
    "CREATE INDEX IF NOT EXISTS HostSysLeakScanInfo_Bulletin_url ON HostSysLeakScanInfo (Bulletin_url);"
    "CREATE INDEX IF NOT EXISTS UnknownSysLeakScanInfo_Bulletin_url ON UnknownSysLeakScanInfo (Bulletin_url);"
    "CREATE INDEX IF NOT EXISTS HostSysLeakScanInfo_KBID ON HostSysLeakScanInfo (KBID COLLATE NOCASE);"
    "CREATE INDEX IF NOT EXISTS HostSysLeakScanInfo_Flags ON HostSysLeakScanInfo (State, Category);"
    "CREATE INDEX IF NOT EXISTS HostSysLeakScanInfo_Category ON HostSysLeakScanInfo (Category);";

constexpr char kDropRecordIndexes[] =
    "DROP INDEX IF EXISTS HostSysLeakScanInfo_Bulletin_url;"
    "DROP INDEX IF EXISTS HostSysLeakScanInfo_KBID;"
    "DROP INDEX IF EXISTS HostSysLeakScanInfo_Flags;"
    "DROP INDEX IF EXISTS HostSysLeakScanInfo_Category;";

}  // namespace

void CreateCatalogueIndexes(CppSQLite3DB& db) { db.ExecScript(kCreateIndexes); }
void DropRecordIndexes(CppSQLite3DB& db) { db.ExecScript(kDropRecordIndexes); }

}  // namespace patchdb::detail
