#pragma once
// OEM builds carry their own skin resources in ressrc/<code>/Patchdesk beside the program;
// the code comes from oem.ini [oem] "lang".
#include <optional>
#include <string>

// The resource folder to search first, or nullopt when the code keeps the built-in resources.
std::optional<std::wstring> ChooseOemResourceFolder(const std::wstring& moduleDir, const std::wstring& oemIniPath);
