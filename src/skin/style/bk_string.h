#pragma once
// BkString: the string table (resource 60002) and the "%str<N>%" references that element
// texts, tips and the table's own texts use.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace skin {

class BkString {
public:
    static BkString& Instance();

    std::optional<std::wstring> Get(int id) const;
    // Empties the table and loads the documents in priority order; the first text of an
    // id wins. Answers whether any document was supplied.
    bool Load(const std::vector<std::string>& documents);
    void Clear() { table_.clear(); }

private:
    BkString() = default;
    std::unordered_map<int, std::wstring> table_;
};

// Replaces each "%str" N "%" (N a positive decimal number) by string N of the table (empty
// when absent). Inserted text is not scanned again; scanning stops at the first "%str"
// without a number or a closing "%".
std::wstring ReplaceStringReferences(const std::wstring& text);

}  // namespace skin
