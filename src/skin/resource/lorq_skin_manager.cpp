#include "skin/resource/lorq_skin_manager.h"

#include "platform/files.h"
#include "platform/registry.h"

namespace skin {

namespace {
const wchar_t kAntivirusKey[] = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\veltra\\Antivirus";
constexpr size_t kPathBytes = 260 * 2;
}  // namespace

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

void LorqSkinManager::SetSkinProvider(IBkSkinProvider* provider, std::wstring skinName) {
    provider_ = provider;
    skinName_ = std::move(skinName);
}

const std::wstring& LorqSkinManager::SkinFolder() {
    if (!skinFolder_) {
        skinFolder_ = std::wstring();
        if (auto key = platform::RegKey::Open(kAntivirusKey)) {
            if (auto work = key->QueryString(L"WorkPath", kPathBytes))
                *skinFolder_ = platform::WithTrailingSlash(*work) + L"data/skin";
        }
    }
    return *skinFolder_;
}

}  // namespace skin
