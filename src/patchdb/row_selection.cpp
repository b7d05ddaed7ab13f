#include "patchdb/row_selection.h"

namespace patchdb {
namespace {

RowSelection EqualToAny(const char* comparison, const std::vector<std::string>& values) {
    RowSelection s;
    for (const std::string& value : values) {
        s.where += s.where.empty() ? "(" : " OR ";
        s.where += comparison;
        s.params.push_back(value);
    }
    if (s.where.empty()) s.where = RowSelection::kNothing;
    else s.where += ")";
    return s;
}

// Flags are small numbers: the values with the bit set are listed for the index, and a
// larger value is still tested bit-wise.
RowSelection WithBit(const char* column, unsigned bit) {
    RowSelection s;
    const std::string c = column;
    s.where = "(" + c + " IN (";
    bool first = true;
    for (unsigned value = 0; value < 16; ++value) {
        if (!(value & bit)) continue;
        s.where += (first ? "" : ",") + std::to_string(value);
        first = false;
    }
    // Each alternative on its own, so that SQLite answers each from the index.
    const std::string test = " AND (" + c + " & " + std::to_string(bit) + ") != 0)";
    s.where += ") OR (" + c + " >= 16" + test + " OR (" + c + " < 0" + test + ")";
    return s;
}

}  // namespace

RowSelection RowsOfKbids(const std::vector<std::string>& kbids) { return EqualToAny("KBID = ? COLLATE NOCASE", kbids); }
RowSelection RowsOfUrls(const std::vector<std::string>& urls) { return EqualToAny("Bulletin_url = ?", urls); }
RowSelection RowsOfUrlsAnyCase(const std::vector<std::string>& urls) {
    // One reading of the table, each row's address looked up among the URLs.
    RowSelection s{"Bulletin_url COLLATE NOCASE IN (", urls};
    for (size_t i = 0; i < urls.size(); ++i) s.where += i ? ",?" : "?";
    s.where += ")";
    if (urls.empty()) s = RowSelection{RowSelection::kNothing, {}};
    return s;
}
RowSelection RowsNumbered(const std::vector<int64_t>& rowids) {
    if (rowids.empty()) return {RowSelection::kNothing, {}};
    // Numbers the program found itself, written out: a list of any length binds no
    // parameter, and SQLite looks each one up in the table's own tree.
    RowSelection s{"rowid IN (", {}};
    for (size_t i = 0; i < rowids.size(); ++i) (s.where += i ? "," : "") += std::to_string(rowids[i]);
    s.where += ")";
    return s;
}
RowSelection RowsWithCategory(unsigned bit) { return WithBit("Category", bit); }
RowSelection RowsWithState(unsigned bit) { return WithBit("State", bit); }

RowSelection RowsMentioning(const std::string& ascii) {
    for (unsigned char c : ascii)
        if (c >= 0x80 || c < 0x20) return {};
    std::string pattern = "%";
    for (char c : ascii) {
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    pattern += "%";
    return {"(KBID LIKE ? ESCAPE '\\' OR Name LIKE ? ESCAPE '\\')", {pattern, pattern}};
}

namespace {
RowSelection Joined(const RowSelection& a, const char* op, const RowSelection& b) {
    RowSelection s{"(" + a.where + op + b.where + ")", a.params};
    s.params.insert(s.params.end(), b.params.begin(), b.params.end());
    return s;
}
}  // namespace

RowSelection AnyOf(const RowSelection& a, const RowSelection& b) {
    if (a.Everything() || b.Everything()) return {};
    // "Nothing" in an alternative would keep SQLite from the indexes of the other.
    if (a.Nothing()) return b;
    if (b.Nothing()) return a;
    return Joined(a, " OR ", b);
}

RowSelection AllOf(const RowSelection& a, const RowSelection& b) {
    if (a.Everything()) return b;
    if (b.Everything()) return a;
    return Joined(a, " AND ", b);
}

}  // namespace patchdb
