/*
 * Converts attribute text to numbers, colors, flags and cursors without throwing. Bad input gives
 * zero or the part read so far; ParseCursor alone reports a failure.
 */
#include "skin/style/bk_value_parse.h"

#include <cctype>
#include <climits>

namespace skin {

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

int ParseInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long v = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        v = v * 10 + (text[i] - '0');
        // Clamping at each digit also keeps the next multiplication within long long. With a minus
        // sign the limit is -INT_MAX.
        if (v > INT_MAX) v = INT_MAX;  // out-of-range text saturates instead of wrapping
    }
    return static_cast<int>(negative ? -v : v);
}

COLORREF ParseColor(std::string_view text) {
    int comp[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        size_t p = static_cast<size_t>(i) * 2;
        // Short text keeps its complete pairs: "FF80" gives 255, 128, 0.
        if (p + 2 > text.size()) break;
        int hi = HexDigit(text[p]), lo = HexDigit(text[p + 1]);
        // A bad pair affects only its own component: "FFxx10" gives 255, 0, 16.
        comp[i] = (hi < 0 || lo < 0) ? 0 : hi * 16 + lo;
    }
    return Rgb(comp[0], comp[1], comp[2]);
}

uint32_t ParseFontCode(std::string_view text) {
    uint32_t v = 0;
    for (char c : text) {
        int d = HexDigit(c);
        if (d < 0) return 0;
        // Longer codes keep their last four digits, so "12345" reads as 0x2345.
        v = (v << 4 | static_cast<uint32_t>(d)) & 0xFFFF;
    }
    return v;
}

uint32_t ParseHex(std::string_view text) {
    uint32_t v = 0;
    for (char c : text) {
        int d = HexDigit(c);
        if (d < 0) break;
        // There is no clamp here: beyond eight digits the upper ones are shifted out.
        v = v * 16 + static_cast<uint32_t>(d);
    }
    return v;
}

// DT_MODIFYSTRING would allow DrawText to write its ellipsis into the caller's text.
uint32_t ParseTextFormat(std::string_view text) { return ParseHex(text) & ~DT_MODIFYSTRING; }

std::optional<int> ParseCursor(std::string_view text) {
    if (text == "hand") return IDC_HAND;
    if (text == "arrow") return IDC_ARROW;
    return std::nullopt;
}

}  // namespace skin
