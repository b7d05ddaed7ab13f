#pragma once
// What the patch tool expects of the management center installed beside it. None of it
// is required: without the registry value the tool works stand-alone.
#include <optional>
#include <string>

namespace center {

// Registry key and value naming the center's installation folder.
inline constexpr wchar_t kRegistryKey[] = L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltra\\Hubcon";
inline constexpr wchar_t kPathValue[] = L"Path";
// The value is read into 512 bytes: 255 characters and the terminator.
inline constexpr size_t kPathValueBytes = 512;

// Relative to the installation folder (with its trailing "/").
inline constexpr wchar_t kDatFile[] = L"FENUNET.DAT";
inline constexpr wchar_t kDefaultStore[] = L"kb/localkbdir/";
inline constexpr wchar_t kKbPathConf[] = L"nginx/kbpath.conf";
inline constexpr wchar_t kDbConf[] = L"db.conf";

// The center's database. Host, port and the account's default password are settings
// whose defaults are these values.
inline constexpr char kDbHost[] = "localhost";
inline constexpr unsigned kDbPort = 5690;
inline constexpr char kDbName[] = "zenetdb";
inline constexpr char kDbUser[] = "root";
inline constexpr char kDbCharset[] = "gbk";

// Reads a string value of the center's registry key; nullopt when missing or too long.
std::optional<std::wstring> ReadPathFromReg(const std::wstring& valueName);

}  // namespace center
