#pragma once
// The window's filter criteria as command-line options, shared by the commands that
// work on the filtered list ("list", "download --all").
#include <set>
#include <string>

#include "cli/options.h"
#include "patchdb/filter_criteria.h"

// Valued options: --scope --os --from --to --keyword; flag: --no-office.
extern const std::set<std::string> kFilterValueOptions;
extern const std::set<std::string> kFilterFlagOptions;
// The lines of a command's help that describe them.
extern const char kFilterOptionsHelp[];

// Whether any of the filter options was given.
bool HasFilterOptions(const Options& options);
// The stored criteria changed by the options given; false with `error` for a bad value.
bool FilterCriteriaFromOptions(const Options& options, patchdb::FilterCriteria& criteria, std::string& error);
