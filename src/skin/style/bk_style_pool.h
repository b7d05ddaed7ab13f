#pragma once
// BkStylePool: the style classes by name. A lookup never fails: an unknown name answers
// the default (empty-named) style.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "skin/style/bk_style.h"

namespace skin {

class BkStylePool {
public:
    static BkStylePool& Instance();

    const BkStyle& Get(const std::string& className);
    // Replaces every style by those of the documents, in priority order (first definition
    // of a name wins). Answers whether any document was supplied.
    bool Load(const std::vector<std::string>& documents);
    void Clear();

private:
    BkStylePool() = default;
    BkStyle& Default();
    std::unordered_map<std::string, std::unique_ptr<BkStyle>> styles_;
};

}  // namespace skin
