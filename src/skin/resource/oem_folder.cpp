/*
 * Picks a brand from the product's oem.ini and turns it into a resource folder path, which is
 * returned only if it exists on disk. The INI file is found through the install path in the
 * registry. A brand comes from a fixed list, from a round number, or from a default.
 */
#include "skin/resource/oem_folder.h"

#include <array>

#include "platform/files.h"
#include "platform/ini.h"
#include "platform/registry.h"

namespace skin {

namespace {

// Brand codes; only membership matters.
constexpr std::array<const wchar_t*, 11> kBrands = {L"chs",   L"en",     L"alba",  L"durv",
                                                    L"corvo", L"corvo2", L"blanc", L"delmi",
                                                    L"esko",  L"vexa",   L"Firnu"};

std::wstring ProgramPath() {
    auto key = platform::RegKey::Open(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\veltra\\Antivirus");
    if (!key) return {};
    auto path = key->QueryString(L"ProgramPath", 260 * 2);
    return path ? platform::WithTrailingSlash(*path) : std::wstring();
}

}  // namespace

std::optional<std::wstring> ChooseOemFolder(const std::wstring& baseFolder, const std::wstring& programName) {
    std::wstring ini = ProgramPath() + L"oem.ini";
    std::wstring lang = platform::GetProfileString(L"oem", L"lang", L"", 260, ini);
    int lang2 = platform::GetProfileInt(L"oem", L"lang2", 0, ini);

    std::wstring brand = L"6000000";
    bool listed = false;
    // The comparison is exact, including case: "Firnu" matches and "firnu" does not.
    for (const wchar_t* b : kBrands) listed = listed || lang == b;
    if (listed) {
        // A listed name wins over lang2. Otherwise 3000000 is accepted and names the folder
        // "3000000", while 3000001, 0 or a negative number leaves the default.
        brand = lang;
    } else if (lang2 > 0 && lang2 % 1000000 == 0) {
        // The number itself names the folder, so the INI text cannot carry path parts.
        brand = std::to_wstring(lang2);
    }
    // Base "/opt/app", brand "en" and program "tool" give "/opt/app/ressrc/en/tool/".
    std::wstring candidate =
        platform::WithTrailingSlash(baseFolder) + L"ressrc/" + brand + L"/" + programName + L"/";
    if (platform::PathExists(candidate)) return candidate;
    return std::nullopt;
}

}  // namespace skin
