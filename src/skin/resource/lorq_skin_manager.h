#pragma once
// LorqSkinManager: the process-wide skin manager. It stands for an external skin library
// that can supply resources under a skin name; neither program installs one, so every
// fetch answers false unless a provider is set.
#include <optional>
#include <string>

#include "skin/resource/bk_extra_resource.h"

namespace skin {

// What an external skin library offers.
class IBkSkinProvider {
public:
    virtual ~IBkSkinProvider() = default;
    virtual bool Fetch(const std::wstring& skinName, std::string_view kind, int id, std::string& bytes) = 0;
    // The color level of the current skin, when the provider knows one.
    virtual std::optional<int> CurrentLevel() = 0;
};

class LorqSkinManager : public IBkExtraResource {
public:
    static LorqSkinManager& Instance();

    bool FetchOwn(std::string_view kind, int id, std::string& bytes) override;
    bool FetchCommon(std::string_view kind, int id, std::string& bytes) override;
    bool FetchSecond(std::string_view kind, int id, std::string& bytes) override;

    void SetSkinProvider(IBkSkinProvider* provider, std::wstring skinName);
    void SetSecondProvider(IBkSkinProvider* provider) { second_ = provider; }
    IBkSkinProvider* SkinProvider() const { return provider_; }

private:
    LorqSkinManager() = default;
    IBkSkinProvider* provider_ = nullptr;
    IBkSkinProvider* second_ = nullptr;
    std::wstring skinName_;
};

}  // namespace skin
