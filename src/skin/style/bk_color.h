#pragma once
// BkColor: a named color set of resource 60003, and the pool of the sets of one level.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "skin/element/bk_object.h"
#include "skin/gfx/gdi_types.h"

namespace skin {

// The six colors a color set gives a style of the same name, with their attributes.
struct BkColorValues {
    // True when the attribute is one of the six colors.
    bool SetColorAttribute(const std::string& name, const std::string& value);

    COLORREF crBg = CLR_INVALID;
    COLORREF crBgHover = CLR_INVALID;
    COLORREF crText = CLR_INVALID;
    COLORREF crHoverText = CLR_INVALID;
    COLORREF crDisabledText = Rgb(0xCC, 0xCC, 0xCC);
    COLORREF crShadow = Rgb(1, 1, 1);
};

class BkColor : public CBkObject, public BkColorValues {
public:
    const char* ElementName() const override { return "color"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;

    std::string name;
};

class BkColorPool {
public:
    static BkColorPool& Instance();

    // Empties the pool and loads the sets of `level` from the documents in priority
    // order; the first set of a name wins. Answers whether any document was supplied.
    bool Load(const std::vector<std::string>& documents, int level);
    const BkColor* Lookup(const std::string& name) const;
    void Clear();

private:
    BkColorPool();
    std::unordered_map<std::string, std::unique_ptr<BkColor>> sets_;
};

}  // namespace skin
