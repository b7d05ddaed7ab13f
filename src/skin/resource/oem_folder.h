#pragma once
// Webpane's choice of its OEM resource folder from the product's oem.ini.
#include <optional>
#include <string>

namespace skin {

// The folder "<base>ressrc/<brand>/<program>/" when it exists, else nothing.
std::optional<std::wstring> ChooseOemFolder(const std::wstring& baseFolder, const std::wstring& programName);

}  // namespace skin
