#include "mainwnd/dialogs/usage_library.h"

#include <dlfcn.h>

#include <string>

#include "mainwnd/dialogs/usage_interface.h"
#include "platform/dynlib.h"
#include "platform/files.h"
#include "platform/registry.h"

namespace {
constexpr char kLibraryName[] = "paxo.so";
constexpr wchar_t kLibraryPath[] = L"operation/cas/paxo.so";
constexpr size_t kMaxPathBytes = 520;
// A folder and its terminator, as the platform counts bytes: at least two characters.
constexpr size_t kMinFolderChars = 2;

void* LoadFrom(const std::wstring& folder) {
    return dlopen(platform::PathToNative(folder + kLibraryPath).c_str(), RTLD_NOW | RTLD_LOCAL);
}

// The product folder of the installation, with a final "/".
std::wstring ProductFolder() {
    auto key = platform::RegKey::Open(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\veltra\\Antivirus");
    if (!key) return {};
    auto path = key->QueryString(L"ProgramPath", kMaxPathBytes);
    if (!path || path->size() < kMinFolderChars) return {};
    if (path->back() != L'/' && path->back() != L'\\') *path += L'/';
    return *path;
}

void* FindLibrary() {
    // Loaded before: the library's own name finds it.
    if (void* h = dlopen(kLibraryName, RTLD_NOW | RTLD_NOLOAD)) return h;
    if (void* h = LoadFrom(platform::ModuleDir())) return h;
    // The installation's folder, never the current folder: a relative path would load
    // whatever library the folder the program was started from holds.
    const std::wstring product = ProductFolder();
    return product.empty() ? nullptr : LoadFrom(product);
}
}  // namespace

IUsageStatistics* OpenUsageStatistics() {
    void* library = FindLibrary();
    auto get = reinterpret_cast<GetExportInterfaceFn>(platform::GetExport(library, "GetExportInterface"));
    if (!get) return nullptr;
    IUsageStatistics* usage = get(kUsageInterfaceId);
    if (!usage) return nullptr;
    if (usage->UsageInit() == 0) {
        usage->UsageRelease();
        return nullptr;
    }
    return usage;
}
