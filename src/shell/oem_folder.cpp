/*
 * Reads a language code from the ini file and turns it into a resource folder path, or into
 * nullopt for a code on the built-in list.
 */
#include "shell/oem_folder.h"

#include <array>

#include "platform/ini.h"

std::optional<std::wstring> ChooseOemResourceFolder(const std::wstring& moduleDir, const std::wstring& oemIniPath) {
    // Codes of the builds that ship with the program's own resources (exact comparison).
    static const std::array<std::wstring, 10> kBuiltIn = {L"",      L"durv",  L"Firnu",  L"alba", L"blanc",
                                                          L"corvo", L"corvo2", L"delmi", L"vexa", L"esko"};
    const std::wstring code = platform::GetProfileString(L"oem", L"lang", L"", 32, oemIniPath);
    for (const auto& builtIn : kBuiltIn)
        if (code == builtIn) return std::nullopt;
    // No separator is added here, so moduleDir must already end with one: "/app/" and the code
    // "xy" give "/app/ressrc/xy/Patchdesk".
    std::wstring folder = moduleDir + L"ressrc/" + code + L"/Patchdesk";
    if (folder.size() > 259) folder.resize(259);
    return folder;
}
