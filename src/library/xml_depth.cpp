#include "library/xml_depth.h"

namespace library {
namespace {

// Position just past `end` found from `pos`, or the text's size when it never comes.
size_t After(std::string_view text, size_t pos, std::string_view end) {
    size_t found = text.find(end, pos);
    return found == std::string_view::npos ? text.size() : found + end.size();
}

}  // namespace

bool XmlDepthWithin(std::string_view text, size_t limit) {
    size_t depth = 0;
    size_t pos = 0;
    while ((pos = text.find('<', pos)) != std::string_view::npos) {
        std::string_view rest = text.substr(pos);
        if (rest.starts_with("<!--")) {
            pos = After(text, pos + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            pos = After(text, pos + 9, "]]>");
        } else if (rest.starts_with("<?") || rest.starts_with("<!")) {
            pos = After(text, pos + 2, ">");
        } else if (rest.starts_with("</")) {
            if (depth > 0) --depth;
            pos = After(text, pos + 2, ">");
        } else {
            // A start tag: find its end outside quoted attribute values.
            size_t i = pos + 1;
            char quote = 0;
            for (; i < text.size(); ++i) {
                const char c = text[i];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            const bool empty = i < text.size() && text[i - 1] == '/';
            if (!empty && ++depth > limit) return false;
            pos = i < text.size() ? i + 1 : text.size();
        }
    }
    return true;
}

}  // namespace library
