#pragma once
// Which catalogue rows a command needs, as a condition on the rows that the database's
// indexes answer, so that a command on one update reads that update's rows and not a
// million others. A selection may take more rows than the command then keeps (the
// command applies its own rule to the records), never fewer.
#include <cstdint>
#include <string>
#include <vector>

namespace patchdb {

struct RowSelection {
    std::string where;                // SQL condition with "?" placeholders; empty: every row
    std::vector<std::string> params;  // bound in order, as text

    bool Everything() const { return where.empty(); }
    bool Nothing() const { return where == kNothing; }
    static constexpr const char* kNothing = "0";
};

// Rows of these KB numbers ("KB4012212"), compared without regard to case.
RowSelection RowsOfKbids(const std::vector<std::string>& kbids);
// Rows of these download addresses, byte for byte.
RowSelection RowsOfUrls(const std::vector<std::string>& urls);
// The same without regard to ASCII case: reads every row.
RowSelection RowsOfUrlsAnyCase(const std::vector<std::string>& urls);
// Rows by their numbers (rowid), as a lookup found them.
RowSelection RowsNumbered(const std::vector<int64_t>& rowids);
// Rows with one of these bits set in the Category or the State column.
RowSelection RowsWithCategory(unsigned bit);
RowSelection RowsWithState(unsigned bit);
// Rows whose KB number or title hold `ascii` without regard to ASCII case (a superset of
// what the filter's keyword keeps). Only for ASCII text: other text selects every row.
RowSelection RowsMentioning(const std::string& ascii);
// Rows either selection takes, and rows both take.
RowSelection AnyOf(const RowSelection& a, const RowSelection& b);
RowSelection AllOf(const RowSelection& a, const RowSelection& b);

}  // namespace patchdb
