#include "platform/ini.h"

#include <cerrno>
#include <cstdint>
#include <optional>

#include "platform/text.h"
#include "platform/text_lines.h"

namespace platform {
namespace {

// Section name of a "[name]" line, if the line is one.
std::optional<std::wstring> SectionOf(const std::wstring& line) {
    std::wstring t = Trim(line);
    if (t.empty() || t[0] != L'[') return std::nullopt;
    size_t close = t.find(L']');
    return Trim(t.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
}

struct Entry {
    std::wstring key;
    std::wstring value;
};

std::optional<Entry> EntryOf(const std::wstring& line) {
    std::wstring t = Trim(line);
    if (t.empty() || t[0] == L';' || t[0] == L'[') return std::nullopt;
    size_t eq = t.find(L'=');
    if (eq == std::wstring::npos) return std::nullopt;
    return Entry{Trim(t.substr(0, eq)), Trim(t.substr(eq + 1))};
}

std::wstring Unquote(std::wstring v) {
    if (v.size() >= 2 && (v.front() == L'"' || v.front() == L'\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// The lines [begin, end) of the first section of that name, after its header.
struct SectionRange {
    size_t begin, end;
};

std::optional<SectionRange> FindSection(const TextLines& file, const std::wstring& section) {
    for (size_t i = 0; i < file.lines.size(); ++i) {
        auto name = SectionOf(file.lines[i].text);
        if (!name || !EqualsNoCase(*name, section)) continue;
        size_t end = i + 1;
        while (end < file.lines.size() && !SectionOf(file.lines[end].text)) ++end;
        return SectionRange{i + 1, end};
    }
    return std::nullopt;
}

std::optional<size_t> FindKey(const TextLines& file, const SectionRange& range, const std::wstring& key) {
    for (size_t i = range.begin; i < range.end; ++i) {
        auto entry = EntryOf(file.lines[i].text);
        if (entry && EqualsNoCase(entry->key, key)) return i;
    }
    return std::nullopt;
}

// A zero character ends the text for readers, as it ends the profile functions' buffer:
// files written with their C terminator keep it after the last line.
void EndAtZero(TextLines& file) {
    for (size_t i = 0; i < file.lines.size(); ++i) {
        size_t zero = file.lines[i].text.find(L'\0');
        if (zero == std::wstring::npos) continue;
        file.lines[i].text.resize(zero);
        file.lines.resize(i + 1);
        return;
    }
}

std::optional<TextLines> LoadForReading(const std::wstring& path) {
    auto file = LoadTextLines(path, TextEncoding::Ansi);
    if (file) EndAtZero(*file);
    return file;
}

std::optional<std::wstring> Lookup(const std::wstring& section, const std::wstring& key, const std::wstring& path) {
    auto file = LoadForReading(path);
    if (!file) return std::nullopt;
    auto range = FindSection(*file, section);
    if (!range) return std::nullopt;
    auto at = FindKey(*file, *range, key);
    if (!at) return std::nullopt;
    return Unquote(EntryOf(file->lines[*at].text)->value);
}

}  // namespace

std::wstring GetProfileString(const std::wstring& section, const std::wstring& key,
                              const std::wstring& defaultValue, size_t bufferChars,
                              const std::wstring& path) {
    if (bufferChars == 0) return {};
    std::wstring value = Lookup(section, key, path).value_or(Trim(defaultValue));
    if (value.size() > bufferChars - 1) value.resize(bufferChars - 1);
    return value;
}

int GetProfileInt(const std::wstring& section, const std::wstring& key, int defaultValue,
                  const std::wstring& path) {
    auto value = Lookup(section, key, path);
    if (!value || value->empty()) return defaultValue;
    const std::wstring& v = *value;
    size_t i = 0;
    bool negative = false;
    if (v[i] == L'-' || v[i] == L'+') negative = v[i++] == L'-';
    uint32_t n = 0;
    // Values wrap to 32 bits as the platform's conversion does.
    for (; i < v.size() && v[i] >= L'0' && v[i] <= L'9'; ++i) n = n * 10u + static_cast<uint32_t>(v[i] - L'0');
    return static_cast<int>(negative ? 0u - n : n);
}

bool WriteProfileString(const std::wstring& section, const std::wstring& key,
                        const std::wstring& value, const std::wstring& path) {
    auto loaded = LoadTextLines(path, TextEncoding::Ansi);
    // A file that is there but cannot be read (a link, a pipe, too large) is not replaced by
    // one that holds only this key: its settings would be lost, or a link's target exposed.
    if (!loaded && errno != ENOENT) return false;
    TextLines file = loaded ? std::move(*loaded) : TextLines{};
    const std::wstring pair = key + L"=" + value;
    auto range = FindSection(file, section);
    if (!range) {
        file.lines.push_back({L"[" + section + L"]", {}});
        file.lines.push_back({pair, {}});
    } else if (auto at = FindKey(file, *range, key)) {
        // Keep the key as the file spells it.
        file.lines[*at] = {EntryOf(file.lines[*at].text)->key + L"=" + value, {}};
    } else {
        // A new key goes after the section's last non-blank line.
        size_t insertAt = range->end;
        while (insertAt > range->begin && Trim(file.lines[insertAt - 1].text).empty()) --insertAt;
        file.lines.insert(file.lines.begin() + static_cast<std::ptrdiff_t>(insertAt), TextLine{pair, {}});
    }
    return SaveTextLines(file, path);
}

std::vector<std::wstring> GetProfileSectionNames(const std::wstring& path) {
    std::vector<std::wstring> names;
    auto file = LoadForReading(path);
    if (!file) return names;
    for (const auto& line : file->lines) {
        auto name = SectionOf(line.text);
        if (!name) continue;
        bool seen = false;
        for (const auto& n : names) seen = seen || EqualsNoCase(n, *name);
        if (!seen) names.push_back(*name);
    }
    return names;
}

}  // namespace platform
