#pragma once
// The value syntaxes of the skin's XML attributes (all attribute values are narrow text).
#include <cstdint>
#include <optional>
#include <string_view>

#include "skin/gfx/gdi_types.h"

namespace skin {

// Like the platform's string-to-integer call: optional sign, digits, stopping at the first
// other character; no digits reads as 0.
int ParseInt(std::string_view text);

// Six hex digits, red first. A component whose two characters are not both hex digits
// reads 0, missing components read 0; never rejected.
COLORREF ParseColor(std::string_view text);

// Hex font code of up to four digits; any non-hex character makes the whole code 0.
uint32_t ParseFontCode(std::string_view text);

// Hex DrawText flags without DT_MODIFYSTRING.
uint32_t ParseTextFormat(std::string_view text);

// Hex number as the platform reads it (stops at the first non-hex character).
uint32_t ParseHex(std::string_view text);

// "hand" → IDC_HAND, "arrow" → IDC_ARROW, anything else nothing.
std::optional<int> ParseCursor(std::string_view text);

}  // namespace skin
