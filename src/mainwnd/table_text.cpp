#include "mainwnd/table_text.h"

#include "skin/style/bk_string.h"

namespace mainwnd {

std::wstring TableString(int id) { return skin::BkString::Instance().Get(id).value_or(std::wstring()); }

std::wstring TableStringWithCount(int id, long long n) {
    // The table's texts are data: only the one "%d" is expanded, never handed to printf.
    std::wstring text = TableString(id);
    const size_t at = text.find(L"%d");
    if (at != std::wstring::npos) text.replace(at, 2, std::to_wstring(n));
    return text;
}

}  // namespace mainwnd
