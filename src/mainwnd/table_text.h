#pragma once
// Texts of the skin's string table as the main window uses them.
#include <string>

namespace mainwnd {

// String `id` of the table, empty when the table has none.
std::wstring TableString(int id);
// String `id` with its one "%d" replaced by `n`.
std::wstring TableStringWithCount(int id, long long n);

}  // namespace mainwnd
