/*
 * Measures element nesting in one forward scan that jumps from "<" to "<" and keeps only a depth
 * counter, so its own stack use does not grow with the text. Each construct is skipped to its end
 * before the next search; one that never ends moves the position to the end of the text and so
 * ends the scan.
 */
#include "library/xml_depth.h"

namespace library {
namespace {

// Position just past `end` found from `pos`, or the text's size when it never comes.
size_t After(std::string_view text, size_t pos, std::string_view end) {
    size_t found = text.find(end, pos);
    return found == std::string_view::npos ? text.size() : found + end.size();
}

}  // namespace

size_t TagEnd(std::string_view text, size_t pos) {
    char quote = 0;
    for (size_t i = pos + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

bool XmlDepthWithin(std::string_view text, size_t limit) {
    size_t depth = 0;
    size_t pos = 0;
    while ((pos = text.find('<', pos)) != std::string_view::npos) {
        std::string_view rest = text.substr(pos);
        // Comments and CDATA are tested before the general "<!" case, which would stop at the
        // first ">" inside them.
        if (rest.starts_with("<!--")) {
            pos = After(text, pos + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            pos = After(text, pos + 9, "]]>");
        } else if (rest.starts_with("<?") || rest.starts_with("<!")) {
            pos = After(text, pos + 2, ">");
        } else if (rest.starts_with("</")) {
            // A stray closing tag at depth 0 is ignored, as the unsigned counter would wrap.
            if (depth > 0) --depth;
            pos = After(text, pos + 2, ">");
        } else {
            const size_t end = TagEnd(text, pos);
            // TagEnd starts looking after the "<", so end is at least pos + 2 and the index stays
            // inside the tag. For "<a/>" at 0, end is 4 and text[2] is the slash.
            const bool empty = end != std::string_view::npos && text[end - 2] == '/';
            if (!empty && ++depth > limit) return false;
            pos = end != std::string_view::npos ? end : text.size();
        }
    }
    return true;
}

}  // namespace library
