#pragma once
// A large catalogue read a part at a time: the text of the updates element cut between
// its children into parts of a few megabytes, each parsed on its own, so that the parsed
// form of a million records never exists at once. The cut is found by a scan; a text the
// scan does not see plainly (no updates element, one written as an empty tag, a
// processing instruction where it could be taken for it, tags that do not close) is read
// whole as before.
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace library {

struct CatalogueParts {
    size_t updatesTag = 0;  // offset of the "<" of the updates element's start tag
    size_t contentBegin = 0, contentEnd = 0;  // its content, between its tags
    std::vector<std::pair<size_t, size_t>> parts;  // [begin, end) of each part, in order
};

// Where the text cuts; nullopt when it is to be read whole.
std::optional<CatalogueParts> CutCatalogue(std::string_view text, size_t partBytes);

// The size of parts that catalogue documents are cut into; 0: every one is read whole.
size_t CataloguePartBytes();
// Changes it for the rest of the process (tests read small catalogues in many parts, and
// compare with the whole reading).
void SetCataloguePartBytes(size_t bytes);

}  // namespace library
