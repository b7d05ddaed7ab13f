#pragma once
// Catalogue text as administrators write it (UTF-8) turned into the ANSI code page (GBK)
// the program reads, with an XML declaration that says so. The text is converted piece by
// piece, so a catalogue of any size passes through a few blocks of memory.
#include <string>
#include <string_view>

#include "zlib_deflate.h"

namespace patchlib {

class AnsiCatalogueConverter {
public:
    // `sink` takes the converted text in order.
    explicit AnsiCatalogueConverter(ByteSink sink) : sink_(std::move(sink)) {}

    // False once the sink has stopped.
    bool Add(std::string_view utf8);
    bool Finish();

private:
    void Emit(std::string_view utf8);

    ByteSink sink_;
    std::string pending_;  // UTF-8 not yet converted: what follows a block's last ASCII byte
    std::string head_;     // converted text kept until the XML declaration is complete
    bool headDone_ = false;
    bool ok_ = true;
};

// The whole conversion of a text in memory.
std::string CatalogueToAnsi(const std::string& utf8Xml);

}  // namespace patchlib
