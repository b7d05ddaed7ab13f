/*
 * Splits a file's bytes into lines and joins them again, holding each line both as decoded text
 * and as original bytes. Loading settles the encoding first, since that decides how wide a newline
 * is, then cuts and decodes one segment at a time. Saving looks at raw alone: filled bytes are
 * copied, an empty raw has its text encoded afresh. Whoever edits a line's text must therefore
 * clear its raw, or the old bytes are written.
 */
#include "platform/text_lines.h"

#include "platform/files.h"
#include "platform/text.h"

namespace platform {
namespace {

const std::string kUtf16Bom("\xFF\xFE", 2);
const std::string kUtf8Bom("\xEF\xBB\xBF", 3);

std::string Encode(TextEncoding enc, const std::wstring& text) {
    switch (enc) {
        case TextEncoding::Utf16Le: return WideToUtf16Le(text);
        case TextEncoding::Utf8: return WideToUtf8(text);
        case TextEncoding::Ansi: break;
    }
    return WideToAnsi(text);
}

std::wstring Decode(TextEncoding enc, std::string_view bytes) {
    switch (enc) {
        case TextEncoding::Utf16Le: return Utf16LeToWide(bytes);
        case TextEncoding::Utf8: return Utf8ToWide(bytes);
        case TextEncoding::Ansi: break;
    }
    return AnsiToWide(bytes);
}

std::wstring StripLineEnd(std::wstring s) {
    while (!s.empty() && (s.back() == L'\n' || s.back() == L'\r')) s.pop_back();
    return s;
}

// UTF-16LE needs both bytes checked: U+0A00 is stored as 00 0A, so its last byte alone would pass
// for a newline.
bool EndsWithNewline(TextEncoding enc, const std::string& raw) {
    if (enc == TextEncoding::Utf16Le)
        return raw.size() >= 2 && raw[raw.size() - 2] == '\n' && raw.back() == '\0';
    return !raw.empty() && raw.back() == '\n';
}

}  // namespace

std::optional<TextLines> LoadTextLines(const std::wstring& path, TextEncoding plain) {
    auto bytes = ReadWholeFile(path, kMaxSettingFileBytes);
    if (!bytes) return std::nullopt;
    TextLines file;
    file.encoding = plain;
    std::string_view body(*bytes);
    if (body.substr(0, 2) == kUtf16Bom) {
        file.encoding = TextEncoding::Utf16Le;
        file.bom = true;
        body.remove_prefix(2);
    } else if (body.substr(0, 3) == kUtf8Bom) {
        file.encoding = TextEncoding::Utf8;
        file.bom = true;
        body.remove_prefix(3);
    }
    // Lines end at a "\n" unit: a byte for GBK and UTF-8 (it never occurs inside their
    // multi-byte characters), an aligned "\n\0" pair for UTF-16LE.
    const size_t unit = file.encoding == TextEncoding::Utf16Le ? 2 : 1;
    size_t start = 0;
    // "a\r\nb" gives two lines and "a\r\n" only one; an empty body gives none.
    while (start < body.size()) {
        size_t end = start;
        while (end + unit <= body.size()) {
            bool newline = body[end] == '\n' && (unit == 1 || body[end + 1] == '\0');
            end += unit;
            if (newline) break;
        }
        // A lone last byte of UTF-16 text makes no unit. Taking it into the segment keeps it in
        // raw and moves start to the end; otherwise the loop would not finish.
        if (end + unit > body.size()) end = body.size();
        std::string_view segment = body.substr(start, end - start);
        file.lines.push_back({StripLineEnd(Decode(file.encoding, segment)), std::string(segment)});
        start = end;
    }
    return file;
}

bool SaveTextLines(const TextLines& file, const std::wstring& path) {
    std::string out;
    if (file.bom) out = file.encoding == TextEncoding::Utf16Le ? kUtf16Bom : kUtf8Bom;
    for (size_t i = 0; i < file.lines.size(); ++i) {
        const TextLine& line = file.lines[i];
        // A blank line that was loaded still has its line end in raw, so it does not come here.
        if (line.raw.empty()) {
            out += Encode(file.encoding, line.text + L"\r\n");
            continue;
        }
        out += line.raw;
        // A last line without a line end gets one when new lines follow it.
        if (!EndsWithNewline(file.encoding, line.raw) && i + 1 < file.lines.size())
            out += Encode(file.encoding, L"\r\n");
    }
    return WriteWholeFile(path, out);
}

}  // namespace platform
