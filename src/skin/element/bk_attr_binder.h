#pragma once
// BkAttrBinder: the attributes an element kind reads, as one table from attribute name to
// member with the member's value syntax. A kind builds its table once and asks it for
// every attribute its base class did not know.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/text.h"
#include "skin/element/bk_object.h"
#include "skin/gfx/bk_font.h"
#include "skin/gfx/gdi_types.h"
#include "skin/style/bk_font_pool.h"
#include "skin/style/bk_string.h"
#include "skin/style/bk_value_parse.h"

namespace skin {

template <class T>
class BkAttrBinder {
public:
    using Apply = std::function<AttrResult(T&, const std::string& value, bool loading)>;

    // Decimal integer.
    BkAttrBinder& Int(const char* name, int T::*m, AttrResult r = AttrResult::Changed) {
        return Bind(name, [m, r](T& o, const std::string& v, bool) { return (o.*m = ParseInt(v)), r; });
    }
    // Six hex digits, red first.
    BkAttrBinder& Color(const char* name, COLORREF T::*m, AttrResult r = AttrResult::Changed) {
        return Bind(name, [m, r](T& o, const std::string& v, bool) { return (o.*m = ParseColor(v)), r; });
    }
    // Hex font code, fetched from the font pool.
    BkAttrBinder& Font(const char* name, HFont T::*m, AttrResult r = AttrResult::Changed) {
        return Bind(name, [m, r](T& o, const std::string& v, bool) {
            return (o.*m = BkFontPool::Instance().Get(ParseFontCode(v))), r;
        });
    }
    // Hex number.
    BkAttrBinder& Hex(const char* name, uint32_t T::*m, AttrResult r = AttrResult::Changed) {
        return Bind(name, [m, r](T& o, const std::string& v, bool) { return (o.*m = ParseHex(v)), r; });
    }
    // Narrow text as it stands (skin and class names).
    BkAttrBinder& Narrow(const char* name, std::string T::*m, AttrResult r = AttrResult::Changed) {
        return Bind(name, [m, r](T& o, const std::string& v, bool) { return (o.*m = v), r; });
    }
    // UTF-8 text; with `refs` its string references ("%str<n>%") are replaced.
    BkAttrBinder& Text(const char* name, std::wstring T::*m, bool refs = false,
                       AttrResult r = AttrResult::Changed) {
        return Bind(name, [m, r, refs](T& o, const std::string& v, bool) {
            std::wstring w = platform::Utf8ToWide(v);
            o.*m = refs ? ReplaceStringReferences(w) : w;
            return r;
        });
    }
    // One of a fixed set of words; another word answers Unknown and leaves the member.
    BkAttrBinder& Enum(const char* name, uint32_t T::*m, std::initializer_list<std::pair<const char*, uint32_t>> words,
                       AttrResult r = AttrResult::Ok) {
        std::unordered_map<std::string, uint32_t> table;
        for (const auto& [word, value] : words) table.emplace(word, value);
        return Bind(name, [m, r, table = std::move(table)](T& o, const std::string& v, bool) {
            auto it = table.find(v);
            if (it == table.end()) return AttrResult::Unknown;
            o.*m = it->second;
            return r;
        });
    }
    // Anything else: the kind's own parsing.
    BkAttrBinder& Bind(const char* name, Apply apply) {
        entries_[name] = std::move(apply);
        return *this;
    }

    // Unknown when the table has no such attribute.
    AttrResult Set(T& object, const std::string& name, const std::string& value, bool loading) const {
        auto it = entries_.find(name);
        return it == entries_.end() ? AttrResult::Unknown : it->second(object, value, loading);
    }

private:
    std::unordered_map<std::string, Apply> entries_;
};

// A kind's SetAttribute: the base class first, then the kind's own table.
template <class Base, class T>
AttrResult ChainAttribute(T& self, const BkAttrBinder<T>& own, const std::string& name, const std::string& value,
                          bool loading) {
    AttrResult r = self.Base::SetAttribute(name, value, loading);
    return r != AttrResult::Unknown ? r : own.Set(self, name, value, loading);
}

}  // namespace skin
