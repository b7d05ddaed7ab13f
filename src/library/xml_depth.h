#pragma once
// How deeply the elements of an XML text nest, found without parsing it. The parser
// recurses once per level, so a text nested deeper than the stack allows must be refused
// before it is parsed.
#include <cstddef>
#include <string_view>

namespace library {

// True when no element of the text lies more than `limit` levels deep, counting unclosed
// elements as open to the end. Comments, CDATA sections, declarations, processing
// instructions and quoted attribute values are skipped.
bool XmlDepthWithin(std::string_view text, size_t limit);

// The position just past the ">" that ends the tag starting at `pos`, quoted attribute
// values skipped; npos when the tag does not end.
size_t TagEnd(std::string_view text, size_t pos);

}  // namespace library
