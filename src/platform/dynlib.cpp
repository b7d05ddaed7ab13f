/*
 * Loads optional shared libraries by their Windows names, first from one folder, then by the
 * loader's search.
 */
#include "platform/dynlib.h"

#include <dlfcn.h>

#include "platform/files.h"

namespace platform {

void* LoadOptionalLibrary(const std::string& dllName, const std::wstring& folder) {
    std::string so = dllName;
    if (so.size() > 4 && so.compare(so.size() - 4, 4, ".dll") == 0) so.replace(so.size() - 4, 4, ".so");
    if (so.find('/') != std::string::npos) return nullptr;  // a bare name, never a path
    const std::wstring dir = folder.empty() ? ModuleDir() : WithTrailingSlash(folder);
    if (void* h = dlopen((PathToNative(dir) + so).c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
    // Without a slash in the name, dlopen uses its standard search.
    return dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// A null handle means RTLD_DEFAULT in glibc and would search the whole process.
void* GetExport(void* library, const char* name) { return library ? dlsym(library, name) : nullptr; }

}  // namespace platform
