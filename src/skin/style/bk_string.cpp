/*
 * Stores the string table and expands references to it inside texts. Load expands each text as it
 * enters the table, so Get answers finished text, and a reference to a string not yet loaded
 * expands to nothing. Both go through the one shared table.
 */
#include "skin/style/bk_string.h"

#include <cwctype>

#include "platform/text.h"
#include "skin/element/bk_xml.h"
#include "skin/style/bk_value_parse.h"

namespace skin {

BkString& BkString::Instance() {
    static BkString table;
    return table;
}

std::optional<std::wstring> BkString::Get(int id) const {
    auto it = table_.find(id);
    if (it == table_.end()) return std::nullopt;
    return it->second;
}

bool BkString::Load(const std::vector<std::string>& documents) {
    table_.clear();
    LoadFirstDefinitions(
        documents, {.root = "string", .child = "s"}, table_,
        [](pugi::xml_node s) -> std::optional<int> {
            const char* id = AttributeOf(s, "id");
            // Without an id attribute there is no key; an id that is not a number reads as 0.
            if (!id) return std::nullopt;
            return ParseInt(id);
        },
        [this](int id, pugi::xml_node s) {
            const char* body = ElementText(s);
            // References resolve against the strings loaded before this one.
            table_.emplace(id, ReplaceStringReferences(platform::Utf8ToWide(body ? body : "")));
        });
    return !documents.empty();
}

std::wstring ReplaceStringReferences(const std::wstring& text) {
    static const std::wstring kMark = L"%str";
    std::wstring out;
    size_t pos = 0;
    for (;;) {
        // In "a%str12%b" the mark is at 1, the digits at 5-6 and the closing sign at 7; "a" and
        // string 12 are appended and the scan resumes at 8.
        size_t at = text.find(kMark, pos);
        if (at == std::wstring::npos) break;
        size_t numStart = at + kMark.size();
        size_t numEnd = numStart;
        while (numEnd < text.size() && std::iswdigit(text[numEnd])) ++numEnd;
        if (numEnd == numStart || numEnd >= text.size() || text[numEnd] != L'%') break;
        int id = ParseInt(platform::WideToUtf8(text.substr(numStart, numEnd - numStart)));
        // Table entries with id 0 or below can be fetched with Get but not by reference.
        if (id <= 0) break;
        out.append(text, pos, at - pos);
        if (auto s = BkString::Instance().Get(id)) out += *s;
        pos = numEnd + 1;
    }
    // Copies what is left, including a malformed mark that ended the loop.
    out.append(text, pos, std::wstring::npos);
    return out;
}

}  // namespace skin
