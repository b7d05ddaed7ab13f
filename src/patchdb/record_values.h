#pragma once
// Conversions between record fields and column values. Internal to patchdb.
#include <string>

namespace patchdb::detail {

// The integer at the start of a text, as the C library's atoi reads it: leading blanks,
// an optional sign, digits; 0 when there are none. Values beyond 32 bits are clamped.
int IntegerOfText(const std::wstring& text);

}  // namespace patchdb::detail
