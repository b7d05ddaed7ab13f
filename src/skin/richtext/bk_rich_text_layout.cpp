/*
 * Walks a markup tree depth first with a pen position, wrapping text at the right limit and
 * drawing it on the way. Each tag changes the font code, alignment, color or pen for its own
 * children, and the earlier state is back for its siblings. Links are not drawn here: a recording
 * walk measures and stores them, and a later walk over the same markup only jumps to where each
 * one ended. That needs the link list to be in the order of the walk and unchanged between walks.
 */
#include "skin/richtext/bk_rich_text_layout.h"

#include <cstdlib>
#include <strings.h>

#include "platform/text.h"
#include "skin/element/bk_xml.h"
#include "skin/gfx/dc.h"
#include "skin/style/bk_font_pool.h"
#include "skin/style/bk_string.h"
#include "skin/style/bk_value_parse.h"

namespace skin {

namespace {

bool TagIs(pugi::xml_node e, const char* name) { return strcasecmp(e.name(), name) == 0; }

std::wstring NodeText(pugi::xml_node t) { return ReplaceStringReferences(platform::Utf8ToWide(t.value())); }

std::string AttributeOr(pugi::xml_node e, const char* name) {
    const char* v = AttributeOf(e, name);
    // A missing attribute becomes an empty string, because a std::string cannot be built from
    // null.
    return v ? v : "";
}

}  // namespace

// Nested tags are flattened: "one<b>two</b>" gives "onetwo", so formatting inside a link is
// dropped, and a "br" in it adds nothing.
std::wstring RichTextContent(pugi::xml_node e) {
    std::wstring out;
    for (pugi::xml_node n = e.first_child(); n; n = n.next_sibling()) {
        if (IsText(n))
            out += NodeText(n);
        else if (n.type() == pugi::node_element)
            out += RichTextContent(n);
    }
    return out;
}

RichTextWalker::RichTextWalker(Dc& dc, const RichLayout& layout, std::vector<RichLink>& links)
    : dc_(dc), layout_(layout), links_(links) {}

Point RichTextWalker::Walk(pugi::xml_node root, Point start, uint32_t fontCode) {
    x_ = start.x;
    y_ = start.y;
    // Starting again at the first link keeps a repeated walk in step with the recorded list.
    nextLink_ = 0;
    HFont old = dc_.SelectFont(BkFontPool::Instance().Get(fontCode));
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) Node(n, fontCode, RichAlign::Top);
    dc_.SelectFont(old);
    return {x_, y_};
}

void RichTextWalker::NewLine() {
    // Lines after the first start at the left edge, not at the walk's start, so a centering start
    // position affects only the first line.
    x_ = layout_.left;
    y_ += layout_.lineSpacing;
}

int RichTextWalker::AlignShift(uint32_t fontCode, RichAlign align) const {
    if (align == RichAlign::Top) return 0;
    BkFontPool& pool = BkFontPool::Instance();
    // Against the font of the same style bits without a size step.
    const int h1 = QFontMetrics(pool.Get(fontCode)->qfont).height();
    const int h2 = QFontMetrics(pool.Get(fontCode & ~0xFF00u)->qfont).height();
    const int d = std::abs(h1 - h2);
    // Font heights of 20 and 14 differ by 6: bottom moves the piece up 6, center 3. An odd
    // difference rounds down.
    return align == RichAlign::Center ? d / 2 : d;
}

void RichTextWalker::Node(pugi::xml_node node, uint32_t fontCode, RichAlign align) {
    if (IsText(node))
        Text(NodeText(node), fontCode, align);
    else if (node.type() == pugi::node_element)
        Element(node, fontCode, align);
}

void RichTextWalker::Element(pugi::xml_node e, uint32_t fontCode, RichAlign align) {
    // The tags change this local copy, so nested styles add up, as bold within italic gives 4 | 1,
    // while siblings keep the caller's code.
    uint32_t code = fontCode;
    bool colored = false;
    COLORREF oldColor = 0;
    if (TagIs(e, "br")) {
        NewLine();
    } else if (TagIs(e, "b")) {
        code |= 4;
    } else if (TagIs(e, "i")) {
        code |= 1;
    } else if (TagIs(e, "u")) {
        code |= 2;
    } else if (TagIs(e, "s")) {
        // The size is hexadecimal and cut to one byte: "fe" puts 0xFE into bits 8 to 15.
        code |= (ParseHex(AttributeOr(e, "size")) & 0xFF) << 8;
    } else if (TagIs(e, "g")) {
        std::string a = AttributeOr(e, "align");
        align = a == "c" ? RichAlign::Center : a == "b" ? RichAlign::Bottom : RichAlign::Top;
    } else if (TagIs(e, "c")) {
        oldColor = dc_.SetTextColor(ParseColor(AttributeOr(e, "color")));
        colored = true;
    } else if (TagIs(e, "a")) {
        Link(e, code, align);
        // Returning here keeps the tag's children from being walked as ordinary text as well.
        return;
    } else if (TagIs(e, "o")) {
        x_ += static_cast<int>(ParseHex(AttributeOr(e, "offset")));
        const int width = layout_.limit - layout_.left;
        if (x_ > layout_.limit && width > 0) {
            // The overflow goes on over the following lines.
            const int overflow = x_ - layout_.limit;
            // With left 10, limit 110 and a pen at 335, the overflow is 225 over a width of 100:
            // the pen goes down 3 lines and to 10 + 25 = 35. The width test above keeps the
            // division from meeting zero.
            y_ += (overflow / width + 1) * layout_.lineSpacing;
            x_ = layout_.left + overflow % width;
        }
    }
    HFont old = dc_.SelectFont(BkFontPool::Instance().Get(code));
    for (pugi::xml_node n = e.first_child(); n; n = n.next_sibling()) Node(n, code, align);
    dc_.SelectFont(old);
    if (colored) dc_.SetTextColor(oldColor);
}

void RichTextWalker::Text(const std::wstring& text, uint32_t fontCode, RichAlign align) {
    std::wstring_view rest = text;
    int lastWidth = 0;
    // The shift moves only the drawn rect, never the pen, so a measuring walk can skip the font
    // metrics and still end at the same point.
    const int shift = layout_.draw ? AlignShift(fontCode, align) : 0;
    while (!rest.empty()) {
        int fit = dc_.FitCharacters(rest, layout_.limit - x_);
        if (fit == 0) {
            // Nothing fits after other runs: the text starts on the next line instead of
            // leaving a clipped character at the edge. At the left edge one character is
            // taken anyway, so that a narrow element still advances.
            if (x_ > layout_.left) {
                NewLine();
                continue;
            }
            fit = 1;
        }
        std::wstring_view piece = rest.substr(0, static_cast<size_t>(fit));
        const Size size = dc_.GetTextExtent(piece);
        if (layout_.draw) {
            Rect at = Rect::FromXywh(x_, y_ - shift, size.cx, size.cy);
            dc_.DrawText(piece, at, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
            if (layout_.trace) layout_.trace->push_back({std::wstring(piece), at, dc_.CurrentFont(), dc_.GetTextColor()});
        }
        lastWidth = size.cx;
        rest.remove_prefix(piece.size());
        // Stopping before NewLine keeps the pen on the line of the last piece, so the next run
        // follows it directly.
        if (rest.empty()) break;
        NewLine();
    }
    // Only the last piece counts, since each wrap put the pen back at the left. With left 0, limit
    // 100, characters 10 wide and the pen at 70, 15 characters split into 3, 10 and 2, and the pen
    // ends at 20 plus the spacing.
    x_ += lastWidth + layout_.spacing;
}

void RichTextWalker::Link(pugi::xml_node a, uint32_t fontCode, RichAlign align) {
    if (!layout_.record) {
        // Laid out already: continue where the recorded link ends, as the first walk did.
        if (nextLink_ < links_.size()) {
            const RichLink& link = links_[nextLink_++];
            x_ = link.rect.right + layout_.spacing;
            y_ = link.rect.top + link.shift;
        }
        return;
    }
    RichLink link;
    link.text = RichTextContent(a);
    link.id = ParseInt(AttributeOr(a, "id"));
    link.color = AttributeOr(a, "color");
    link.hoverColor = AttributeOr(a, "hover_color");
    HFont old = layout_.linkFont ? dc_.SelectFont(layout_.linkFont) : nullptr;
    const Size size = dc_.GetTextExtent(link.text);
    // The font in force returns before the walk goes on, so the link font affects only the link's
    // measured size.
    if (layout_.linkFont) dc_.SelectFont(old);
    // A link is never split: one that does not fit starts the next line.
    if (x_ + size.cx > layout_.limit && x_ > layout_.left) NewLine();
    link.shift = AlignShift(fontCode, align);
    link.rect = Rect::FromXywh(x_, y_ - link.shift, size.cx, size.cy);
    x_ = link.rect.right + layout_.spacing;
    links_.push_back(std::move(link));
    ++nextLink_;
}

}  // namespace skin
