/*
 * Opens the center's registry key anew for each lookup; a missing key gives nullopt, like a
 * missing value.
 */
#include "shell/center_install.h"

#include "platform/registry.h"

namespace center {

std::optional<std::wstring> ReadPathFromReg(const std::wstring& valueName) {
    auto key = platform::RegKey::Open(kRegistryKey);
    if (!key) return std::nullopt;
    return key->QueryString(valueName, kPathValueBytes);
}

}  // namespace center
