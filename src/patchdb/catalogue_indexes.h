#pragma once
// The indexes of the catalogue tables. Internal to patchdb.
#include "patchdb/cpp_sqlite3.h"

namespace patchdb::detail {

// Creates the indexes that are missing. An extra index leaves the file readable by
// earlier programs.
void CreateCatalogueIndexes(CppSQLite3DB& db);
// Drops the indexes of HostSysLeakScanInfo, before rows are loaded into the empty table:
// an index built once over all rows costs a fraction of one kept up row by row.
void DropRecordIndexes(CppSQLite3DB& db);

}  // namespace patchdb::detail
