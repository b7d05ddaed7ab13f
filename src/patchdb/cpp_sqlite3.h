#pragma once
// The SQLite access layer in one include.
#include "patchdb/cpp_sqlite3_db.h"
#include "patchdb/cpp_sqlite3_exception.h"
#include "patchdb/cpp_sqlite3_query.h"
#include "patchdb/cpp_sqlite3_statement.h"
