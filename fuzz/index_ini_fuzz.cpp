// The strict reader of the library's file list (index.txt) in the ANSI code page.
#include <string_view>

#include "fuzz_file.h"
#include "library/index_ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    library::IndexIni ini;
    const bool parsed = library::ParseIndexIni(std::string_view(reinterpret_cast<const char*>(data), size), ini);
    if (parsed) {
        for (const auto& [name, section] : ini) {
            fuzz::Check(!name.empty(), "sections have names");
            for (const auto& [key, value] : section) fuzz::Check(!key.empty(), "keys are not empty");
        }
    }
    return 0;
}
