#pragma once
// The layout-and-draw walk of rich-text markup: text pieces wrapped per character at the
// right limit, font and color tags, line breaks, offsets, and links that are recorded
// whole on the first walk after a placement.
#include <string>
#include <vector>

#include "skin/gfx/bk_font.h"
#include "skin/gfx/gdi_types.h"

namespace pugi {
class xml_node;
}

namespace skin {

class Dc;

// Vertical alignment of pieces inside a "g" tag.
enum class RichAlign { Top, Center, Bottom };

struct RichLink {
    Rect rect;
    int id = 0;
    std::wstring text;
    std::string color;       // "color" of the tag; empty = the link style's
    std::string hoverColor;  // "hover_color"
    int shift = 0;  // how far the "g" alignment moved it up from its line
};

// One piece of text the walk drew, where it drew it.
struct RichPiece {
    std::wstring text;
    Rect rect;
    HFont font = nullptr;
    COLORREF color = 0;
};

struct RichLayout {
    int left = 0;         // where lines start (rect.left + x-margin)
    int limit = 0;        // the right limit (rect.right − x-margin)
    int lineSpacing = 0;  // the style's line spacing
    int spacing = 0;      // the style's spacing after each run
    HFont linkFont = nullptr;  // the link style's font; null = the font in force
    bool draw = true;     // false: measure only
    bool record = true;   // record the links (the first walk after a placement)
    std::vector<RichPiece>* trace = nullptr;  // receives the drawn pieces when given
};

class RichTextWalker {
public:
    // `links` receives the recorded links, or holds them from an earlier walk.
    RichTextWalker(Dc& dc, const RichLayout& layout, std::vector<RichLink>& links);
    // Walks the children of `root` from `start`; answers where the walk ended.
    Point Walk(pugi::xml_node root, Point start, uint32_t fontCode);

private:
    void Node(pugi::xml_node node, uint32_t fontCode, RichAlign align);
    void Element(pugi::xml_node e, uint32_t fontCode, RichAlign align);
    void Text(const std::wstring& text, uint32_t fontCode, RichAlign align);
    void Link(pugi::xml_node a, uint32_t fontCode, RichAlign align);
    void NewLine();
    // How far a piece in `fontCode` moves up for the alignment.
    int AlignShift(uint32_t fontCode, RichAlign align) const;

    Dc& dc_;
    RichLayout layout_;
    std::vector<RichLink>& links_;
    size_t nextLink_ = 0;  // the recorded link the walk meets next
    int x_ = 0;
    int y_ = 0;
};

// The text of a tag's content: its text nodes in order, string references replaced.
std::wstring RichTextContent(pugi::xml_node e);

}  // namespace skin
