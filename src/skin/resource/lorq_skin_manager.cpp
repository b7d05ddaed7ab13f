/*
 * Answers resource requests by passing them to one of two optional providers, with the skin name
 * filled in. A provider that is not set makes the fetch answer false. Both providers are asked
 * under the one stored skin name, except for the common fetch.
 */
#include "skin/resource/lorq_skin_manager.h"

namespace skin {

LorqSkinManager& LorqSkinManager::Instance() {
    static LorqSkinManager manager;
    return manager;
}

bool LorqSkinManager::FetchOwn(std::string_view kind, int id, std::string& bytes) {
    return provider_ && provider_->Fetch(skinName_, kind, id, bytes);
}

bool LorqSkinManager::FetchCommon(std::string_view kind, int id, std::string& bytes) {
    return provider_ && provider_->Fetch(L"common", kind, id, bytes);
}

bool LorqSkinManager::FetchSecond(std::string_view kind, int id, std::string& bytes) {
    return second_ && second_->Fetch(skinName_, kind, id, bytes);
}

// The pointer is kept without ownership, so the provider must outlive its use here. The name also
// applies to the second provider.
void LorqSkinManager::SetSkinProvider(IBkSkinProvider* provider, std::wstring skinName) {
    provider_ = provider;
    skinName_ = std::move(skinName);
}

}  // namespace skin
