/*
 * Scans catalogue XML once, tag to tag, and finds where the children of the root's first Updates
 * element can be divided, without building a tree. Nesting depth and two flags hold the structure:
 * the root's children open at depth 1, those of Updates at depth 2. Text it cannot follow yields
 * nullopt rather than a partial cut. The part size is an argument; the scan does not read the
 * process-wide setting.
 */
#include "library/catalogue_parts.h"

#include <atomic>

#include "library/xml_depth.h"

namespace library {
namespace {

constexpr std::string_view kUpdates = "Updates";
std::atomic<size_t> partBytes{size_t{8} << 20};

bool NameEnd(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>'; }

// The position past `end` from `pos`; npos when it never comes.
size_t After(std::string_view text, size_t pos, std::string_view end) {
    const size_t found = text.find(end, pos);
    return found == std::string_view::npos ? found : found + end.size();
}

}  // namespace

size_t CataloguePartBytes() { return partBytes; }
void SetCataloguePartBytes(size_t bytes) { partBytes = bytes; }

std::optional<CatalogueParts> CutCatalogue(std::string_view text, size_t bytes) {
    CatalogueParts cut;
    bool inUpdates = false, updatesDone = false;
    size_t depth = 0;      // open elements
    size_t partStart = 0;  // of the part being gathered
    size_t pos = 0;
    while ((pos = text.find('<', pos)) != std::string_view::npos) {
        const std::string_view rest = text.substr(pos);
        size_t next;
        if (rest.starts_with("<!--")) {
            // The search starts past the opener, so the dashes of "<!-->" do not also count as its
            // end.
            next = After(text, pos + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            next = After(text, pos + 9, "]]>");
        } else if (rest.starts_with("<?")) {
            // A processing instruction among the root's children could be the one a reader
            // takes for the updates element.
            if (depth == 1 && !updatesDone && !inUpdates) return std::nullopt;
            next = After(text, pos + 2, "?>");
        } else if (rest.starts_with("<!")) {
            return std::nullopt;  // a document type, whose declarations the scan does not follow
        } else if (rest.starts_with("</")) {
            next = TagEnd(text, pos);
            // Tag names are not paired up; a surplus end tag is caught here, before the unsigned
            // depth would wrap.
            if (depth == 0) return std::nullopt;
            if (inUpdates && depth == 2) {
                cut.contentEnd = pos;
                // What is left after the last cut becomes the final part, however small; an
                // Updates element without content gives none.
                if (partStart < pos) cut.parts.emplace_back(partStart, pos);
                inUpdates = false;
                updatesDone = true;
            }
            --depth;
            // Parts end only after a whole child, so they may exceed the limit: with bytes 50 and
            // partStart 100, a child ending at 130 is held back and the next, ending at 160,
            // closes [100, 160).
            if (inUpdates && depth == 2 && next != std::string_view::npos && next - partStart >= bytes) {
                cut.parts.emplace_back(partStart, next);
                partStart = next;
            }
        } else {
            next = TagEnd(text, pos);
            if (next == std::string_view::npos) return std::nullopt;
            const bool empty = text[next - 2] == '/';
            size_t nameEnd = pos + 1;
            while (nameEnd < text.size() && !NameEnd(text[nameEnd])) ++nameEnd;
            const std::string_view name = text.substr(pos + 1, nameEnd - pos - 1);
            if (depth == 1 && !updatesDone && !inUpdates && name == kUpdates) {
                if (empty) return std::nullopt;
                cut.updatesTag = pos;
                cut.contentBegin = partStart = next;
                inUpdates = true;
            }
            if (!empty) ++depth;
            else if (inUpdates && depth == 2 && next - partStart >= bytes) {
                cut.parts.emplace_back(partStart, next);
                partStart = next;
            }
            if (depth == 0 && empty && !updatesDone) return std::nullopt;  // an empty root
        }
        // Searching on from npos would just end the loop, and an unclosed comment after the root
        // would pass as complete text.
        if (next == std::string_view::npos) return std::nullopt;
        pos = next;
    }
    if (!updatesDone || depth != 0) return std::nullopt;
    return cut;
}

}  // namespace library
