/*
 * Reads the integer at the start of a wide text and ignores whatever follows the digits, so
 * "12abc" gives 12.
 */
#include "patchdb/record_values.h"

#include <climits>
#include <cwctype>

namespace patchdb::detail {

int IntegerOfText(const std::wstring& text) {
    size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        // Stopping here keeps a long run of digits from overflowing value; 2147483648 itself may
        // pass, since negated it is INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1) break;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace patchdb::detail
