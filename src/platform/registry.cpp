/*
 * Reads and edits the values of one key in a registry-export text file, line by line. A RegKey
 * holds just the key path: each query or write loads the file again, finds the key's lines with
 * FindKey and matches them with ValueOf, so edits by other programs show up at the next call. The
 * typed getters interpret the raw text that QueryRaw returns, and the typed setters build such
 * text for SetRaw, which replaces or inserts one line and saves.
 */
#include "platform/registry.h"

#include <cstdio>
#include <cstdlib>

#include "platform/text.h"
#include "platform/text_lines.h"

namespace platform {
namespace {

std::optional<std::wstring> KeyOf(const std::wstring& line) {
    std::wstring t = Trim(line);
    if (t.size() < 2 || t.front() != L'[' || t.back() != L']') return std::nullopt;
    return t.substr(1, t.size() - 2);
}

// One `"name"=data` line: the unescaped name and the data text after "=".
struct ValueLine {
    std::wstring name;
    std::wstring data;
};

// A line "a\\b"="1" gives the name a\b and the data "1" with its quotes still on. The default
// value has an empty name, so callers reach it by asking for an empty string. Blank lines and
// other text give nullopt.
std::optional<ValueLine> ValueOf(const std::wstring& line) {
    std::wstring t = Trim(line);
    if (t.empty()) return std::nullopt;
    ValueLine v;
    size_t i = 0;
    if (t[0] == L'@') {  // the default value
        i = 1;
    } else {
        if (t[0] != L'"') return std::nullopt;
        for (i = 1; i < t.size() && t[i] != L'"'; ++i) {
            // The character after a backslash is taken as it is, so an escaped quote does not end
            // the name.
            if (t[i] == L'\\' && i + 1 < t.size()) ++i;
            v.name.push_back(t[i]);
        }
        if (i >= t.size()) return std::nullopt;
        ++i;
    }
    if (i >= t.size() || t[i] != L'=') return std::nullopt;
    v.data = t.substr(i + 1);
    return v;
}

std::optional<std::wstring> ParseString(const std::wstring& data) {
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (data.size() < 2 || data.front() != L'"' || data.back() != L'"') return std::nullopt;
    std::wstring out;
    for (size_t i = 1; i + 1 < data.size(); ++i) {
        // The bound keeps an escape from swallowing the closing quote: in the four characters "a\"
        // the backslash is at 2, 2 + 2 < 4 fails, and the result is a\.
        if (data[i] == L'\\' && i + 2 < data.size()) ++i;
        out.push_back(data[i]);
    }
    return out;
}

// The inverse of ParseString: a\b becomes "a\\b".
std::wstring Quote(const std::wstring& text) {
    std::wstring out = L"\"";
    for (wchar_t c : text) {
        if (c == L'\\' || c == L'"') out.push_back(L'\\');
        out.push_back(c);
    }
    return out + L"\"";
}

struct KeyRange {
    // Half open: end is the next key header or the line count, and equals begin for a key without
    // lines.
    size_t begin, end;  // value lines of the key
};

// When a key header occurs twice, the first one wins and the values under the second are not seen.
std::optional<KeyRange> FindKey(const TextLines& file, const std::wstring& key) {
    for (size_t i = 0; i < file.lines.size(); ++i) {
        auto name = KeyOf(file.lines[i].text);
        if (!name || !EqualsNoCase(*name, key)) continue;
        size_t end = i + 1;
        while (end < file.lines.size() && !KeyOf(file.lines[end].text)) ++end;
        return KeyRange{i + 1, end};
    }
    return std::nullopt;
}

}  // namespace

std::wstring RegistryFilePath() {
    // A variable that is set but empty counts as unset.
    const char* env = std::getenv("PATCHDESK_REGISTRY");
    return Utf8ToWide(env && *env ? env : "/etc/veltra/registry.reg");
}

std::optional<RegKey> RegKey::Open(const std::wstring& keyPath) {
    auto file = LoadTextLines(RegistryFilePath(), TextEncoding::Utf8);
    if (!file || !FindKey(*file, keyPath)) return std::nullopt;
    return RegKey(keyPath);
}

std::optional<std::wstring> RegKey::QueryRaw(const std::wstring& name) const {
    auto file = LoadTextLines(RegistryFilePath(), TextEncoding::Utf8);
    if (!file) return std::nullopt;
    auto range = FindKey(*file, path_);
    if (!range) return std::nullopt;
    for (size_t i = range->begin; i < range->end; ++i) {
        auto v = ValueOf(file->lines[i].text);
        if (v && EqualsNoCase(v->name, name)) return v->data;
    }
    return std::nullopt;
}

std::optional<std::wstring> RegKey::QueryString(const std::wstring& name, size_t maxBytes) const {
    auto data = QueryRaw(name);
    if (!data) return std::nullopt;
    auto text = ParseString(*data);
    // Three characters need (3 + 1) * 2 = 8 bytes: maxBytes 8 passes, 7 fails. A longer value is
    // refused, not cut.
    if (!text || (text->size() + 1) * 2 > maxBytes) return std::nullopt;
    return text;
}

std::optional<uint32_t> RegKey::QueryDword(const std::wstring& name) const {
    auto data = QueryRaw(name);
    // 14 is the six characters of the prefix plus exactly eight hex digits, so value cannot
    // overflow; dword:0000270f gives 9999.
    if (!data || data->rfind(L"dword:", 0) != 0 || data->size() != 14) return std::nullopt;
    uint32_t value = 0;
    for (size_t i = 6; i < data->size(); ++i) {
        wchar_t c = (*data)[i];
        int digit = c >= L'0' && c <= L'9' ? c - L'0' : c >= L'a' && c <= L'f' ? c - L'a' + 10
                  : c >= L'A' && c <= L'F' ? c - L'A' + 10 : -1;
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return value;
}

bool RegKey::SetRaw(const std::wstring& name, const std::wstring& data) const {
    const std::wstring file_path = RegistryFilePath();
    auto file = LoadTextLines(file_path, TextEncoding::Utf8);
    if (!file) return false;
    auto range = FindKey(*file, path_);
    if (!range) return false;
    auto lineFor = [&data](const std::wstring& n) { return (n.empty() ? L"@" : Quote(n)) + L"=" + data; };
    for (size_t i = range->begin; i < range->end; ++i) {
        auto v = ValueOf(file->lines[i].text);
        if (v && EqualsNoCase(v->name, name)) {
            file->lines[i] = {lineFor(v->name), {}};  // the file's spelling of the name stays
            return SaveTextLines(*file, file_path);
        }
    }
    size_t insertAt = range->end;
    while (insertAt > range->begin && Trim(file->lines[insertAt - 1].text).empty()) --insertAt;
    file->lines.insert(file->lines.begin() + static_cast<std::ptrdiff_t>(insertAt), TextLine{lineFor(name), {}});
    return SaveTextLines(*file, file_path);
}

bool RegKey::SetString(const std::wstring& name, const std::wstring& value) const {
    return SetRaw(name, Quote(value));
}

bool RegKey::SetDword(const std::wstring& name, uint32_t value) const {
    wchar_t buf[16];
    // The zero padding is needed, as QueryDword accepts eight digits only. The text takes 14
    // characters and a terminator, which fit in buf.
    std::swprintf(buf, 16, L"dword:%08x", value);
    return SetRaw(name, buf);
}

}  // namespace platform
