// Writes the catalogues of the library benchmark as files, for measuring `patchlib publish`
// from outside:
//   catalogue_files N DIR       DIR/system.xml (four fifths of N file records), DIR/office.xml
//   /usr/bin/time -v patchlib publish DIR OUT
#include <cstdio>
#include <cstdlib>
#include <string>

#include "catalogue_xml.h"

namespace {

bool Write(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    char* end = nullptr;
    const size_t n = argc == 3 ? std::strtoul(argv[1], &end, 10) : 0;
    if (n == 0 || *end != '\0') {
        std::fprintf(stderr, "Usage: catalogue_files RECORDS DIR\n");
        return 2;
    }
    const std::string dir = std::string(argv[2]) + "/";
    const size_t system = n * 4 / 5;
    using librarybench::GenerateCatalogueXml;
    if (!Write(dir + "system.xml", GenerateCatalogueXml({0, system, false, 0})) ||
        !Write(dir + "office.xml", GenerateCatalogueXml({system, n - system, true, 0}))) {
        std::fprintf(stderr, "catalogue_files: cannot write into %s\n", argv[2]);
        return 1;
    }
    return 0;
}
