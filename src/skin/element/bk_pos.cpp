/*
 * Parses a position string into items relative to an edge or the centre, and resolves them to
 * coordinates only when a span is given, so one parsed value serves any size of area.
 */
#include "skin/element/bk_pos.h"

#include "skin/style/bk_value_parse.h"

namespace skin {

bool ParsePos(std::string_view value, BkPos& pos) {
    if (value.empty()) return false;
    pos.count = 0;
    size_t at = 0;
    while (pos.count < 4) {
        size_t comma = value.find(',', at);
        std::string_view part = value.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
        BkPosItem& item = pos.items[static_cast<size_t>(pos.count)];
        item = BkPosItem{};
        // The bar is looked for before the minus, so "|-50" is centred and shifted back: within 0
        // to 200 it resolves to 100 - 50 = 50, while "-50" gives 150.
        if (!part.empty() && part.front() == '|') {
            item.center = true;
            part.remove_prefix(1);
        }
        if (!part.empty() && part.front() == '-') {
            item.farEdge = true;
            part.remove_prefix(1);
        }
        item.offset = ParseInt(part);
        ++pos.count;
        if (comma == std::string_view::npos) break;
        at = comma + 1;
    }
    if (pos.count != 2 && pos.count != 4) pos.count = 0;
    return true;
}

int ResolvePosItem(const BkPosItem& item, int low, int high) {
    if (item.center) return low + (high - low) / 2 + (item.farEdge ? -item.offset : item.offset);
    if (item.farEdge) return high - item.offset;
    return low + item.offset;
}

}  // namespace skin
