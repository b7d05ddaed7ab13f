#pragma once
// Optional libraries of the product installation, loaded by their Windows names:
// "x.dll" is looked up as "x.so" in the program's folder (or the folder given), then by
// the default search. Libraries stay loaded for the life of the process.
#include <string>

namespace platform {

// A handle of the loaded library, or nullptr.
void* LoadOptionalLibrary(const std::string& dllName, const std::wstring& folder = {});
// An export by name, or nullptr.
void* GetExport(void* library, const char* name);

}  // namespace platform
