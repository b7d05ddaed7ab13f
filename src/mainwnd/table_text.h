#pragma once
// Texts of the skin's string table as the main window uses them.
#include <string>

namespace mainwnd {

// String `id` of the table, empty when the table has none.
std::wstring TableString(int id);
// String `id` with its one "%d" replaced by `n`.
std::wstring TableStringWithCount(int id, long long n);

// `format`, one of the program's own texts (never one read from outside), with its one
// number filled in ("%lld", or "%f" and its kin for the double).
std::wstring FormatText(const wchar_t* format, long long value);
std::wstring FormatText(const wchar_t* format, double value);

}  // namespace mainwnd
