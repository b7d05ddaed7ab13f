#pragma once
// BkPos: the parsed "pos" attribute. Up to four items, horizontal ones at 0 and 2, vertical
// ones at 1 and 3; "|" centres an item on its span, "-" counts from the far edge.
#include <array>
#include <string_view>

namespace skin {

struct BkPosItem {
    bool center = false;
    bool farEdge = false;
    int offset = 0;
};

struct BkPos {
    int count = 0;  // 0, 2 or 4
    std::array<BkPosItem, 4> items{};
};

// Parses into `pos` (an empty value changes nothing and answers false). A count other
// than 2 or 4 becomes 0, keeping the items already written. Answers true when parsed.
bool ParsePos(std::string_view value, BkPos& pos);

// The coordinate an item names within the span [low, high].
int ResolvePosItem(const BkPosItem& item, int low, int high);

}  // namespace skin
