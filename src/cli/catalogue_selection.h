#pragma once
// The catalogue rows a command reads: a command on a few updates, or on the requested or
// downloaded patches, looks them up through the database's indexes instead of reading a
// catalogue that may hold a million records. Each selection reads at least the rows the
// command then keeps by its own rules.
#include <string>
#include <vector>

#include "patchdb/filter_criteria.h"
#include "patchdb/row_selection.h"

// The rows of the updates and addresses named on the command line (as RecordsNamedBy
// takes them). Addresses are matched exactly; see LoadNamedRecords for any case.
patchdb::RowSelection SelectionOfNames(const std::vector<std::string>& names);
// The rows the filter can keep: the requested ones for the requested scope, those that
// mention an ASCII keyword.
patchdb::RowSelection SelectionOfCriteria(const patchdb::FilterCriteria& criteria);

// More names than this are looked for in the whole catalogue rather than one by one.
inline constexpr size_t kNamedRowsAtMost = 4000;

// PatchList read with the rows of the named updates and addresses; an address the exact
// lookup misses is looked for again without regard to case. False with a message.
bool LoadNamedRecords(const std::vector<std::string>& names, std::string& error);
