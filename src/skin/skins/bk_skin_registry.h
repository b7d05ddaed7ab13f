#pragma once
// The skin registry: skins by name (case-sensitive) from the skins documents (60000).
// A lookup prepares the skin, so pictures load on first use.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "skin/skins/bk_skin_base.h"

namespace skin {

class BkSkinRegistry {
public:
    static BkSkinRegistry& Instance();

    // The skin after Prepare, or null when no skin has the name.
    CBkSkinBase* Get(const std::string& name);
    // Replaces every skin by those of the documents in priority order (first definition of a
    // name wins). Answers whether any document was supplied.
    bool Load(const std::vector<std::string>& documents);
    void Clear() { skins_.clear(); }

private:
    BkSkinRegistry() = default;
    std::unordered_map<std::string, std::unique_ptr<CBkSkinBase>> skins_;
};

// A new skin of the kind named by the tag, or null.
std::unique_ptr<CBkSkinBase> CreateSkin(std::string_view tag);

}  // namespace skin
