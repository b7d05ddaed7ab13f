#pragma once
// The catalogue rows a command reads: a command on a few updates, or on the requested or
// downloaded patches, looks them up through the database's indexes instead of reading a
// catalogue that may hold a million records. Each selection reads at least the rows the
// command then keeps by its own rules.
#include <string>
#include <vector>

#include "patchdb/filter_criteria.h"
#include "patchdb/patch_queries.h"
#include "patchdb/row_selection.h"

// The rows of the updates and addresses named on the command line (as RecordsNamedBy
// takes them). Addresses are matched exactly; see LoadNamedRecords for any case.
patchdb::RowSelection SelectionOfNames(const std::vector<std::string>& names);
// The rows the filter can keep: the requested ones for the requested scope, those that
// mention an ASCII keyword.
patchdb::RowSelection SelectionOfCriteria(const patchdb::FilterCriteria& criteria);

// The same with addresses compared without regard to case, as RecordsNamedBy compares
// them (one pass over the addresses when any is named). False with a message.
bool SelectionOfNamesAnyCase(const std::vector<std::string>& names, patchdb::RowSelection& selection, std::string& error);

// More names than this are looked for in the whole catalogue rather than one by one.
inline constexpr size_t kNamedRowsAtMost = 4000;

// PatchList read with the rows of the named updates and addresses; an address the exact
// lookup misses is looked for again without regard to case. False with a message.
bool LoadNamedRecords(const std::vector<std::string>& names, std::string& error);

// The rows of the records the keys name: by file name as FileNameIndex finds them (the
// files of a folder), by address as RecordsByUrl does. False with a message.
bool SelectionOfUrlKeys(const patchdb::UrlKeys& keys, patchdb::RowSelection& selection, std::string& error);
// PatchList read with the records of these file names (and the other rows of their
// updates), for a command on the files of a folder. False with a message.
bool LoadRecordsOfFiles(const std::vector<std::wstring>& fileNames, std::string& error);
// The same into a list of the caller's.
bool ReadRecordsOfFiles(const std::vector<std::wstring>& fileNames, PatchFileList& list, std::string& error);
