/*
 * Reads the address to show from an ini file and writes this program's browser emulation value to
 * the registry.
 */
#include "viewer/request_file.h"

#include "platform/data_folder.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/registry.h"

namespace viewer {

namespace {
// The count includes the terminator, which leaves 2047 characters for the address.
constexpr size_t kRequestBufferChars = 2048;
constexpr wchar_t kEmulationKey[] =
    L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";
constexpr uint32_t kEmulationMode = 9999;
}  // namespace

std::wstring WebpaneDataDir() { return platform::ProgramDataDir(L"webpane/"); }

std::wstring ReadClientRequest(const std::wstring& dataDir) {
    return platform::GetProfileString(L"URLInfo", L"ClientRequest", L"about:blank", kRequestBufferChars,
                                      dataDir + L"Webpane.ini");
}

void WriteBrowserEmulation() {
    const std::wstring program = platform::ModulePath();
    // The value is named after the bare file name: /opt/app/run gives run. Without a slash, npos +
    // 1 wraps to 0 and the whole path is used.
    const std::wstring name = program.substr(program.find_last_of(L'/') + 1);
    if (auto key = platform::RegKey::Open(kEmulationKey)) key->SetDword(name, kEmulationMode);
}

}  // namespace viewer
