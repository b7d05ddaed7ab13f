/*
 * Turns text into quoted JSON strings by converting it to UTF-8 first and escaping byte by byte
 * afterwards, an order that matters because a GBK character's second byte can equal a backslash.
 */
#include "cli/json_text.h"

#include <cstdio>

#include "platform/text.h"

namespace {

void AppendJsonUtf8(std::string& out, std::string_view utf8) {
    out += '"';
    for (char c : utf8) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\u%04x", c);
                    out += esc;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

}  // namespace

std::string JsonString(const std::wstring& text) {
    std::string out;
    AppendJsonUtf8(out, platform::WideToUtf8(text));
    return out;
}

void AppendJsonAnsi(std::string& out, std::string_view ansi) {
    // ASCII reads the same in GBK and UTF-8: most record text needs no conversion.
    if (platform::IsAscii(ansi)) AppendJsonUtf8(out, ansi);
    else AppendJsonUtf8(out, platform::AnsiToUtf8(ansi));
}
