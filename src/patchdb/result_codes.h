#pragma once
// Results of the database operations: the platform's error numbers.
namespace patchdb {

constexpr int kResultOk = 0;
constexpr int kResultFileNotFound = 2;  // the database file is missing
constexpr int kResultDbError = 5;       // any database failure
constexpr int kResultFileExists = 80;   // CreateDatabase: the file exists already

}  // namespace patchdb
