#include "mainwnd/table_text.h"

#include <cwchar>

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

namespace {
template <class T>
std::wstring Format(const wchar_t* format, T value) {
    wchar_t buf[128];
    std::swprintf(buf, 128, format, value);
    return buf;
}
}  // namespace

std::wstring FormatText(const wchar_t* format, long long value) { return Format(format, value); }
std::wstring FormatText(const wchar_t* format, double value) { return Format(format, value); }

}  // namespace mainwnd
