#pragma once
// How an element resolves its look from its own settings, its style and its ancestors when
// it paints its background and its text, and how it measures its text.
#include <string>

#include "skin/gfx/bk_font.h"
#include "skin/gfx/gdi_types.h"
#include "skin/style/bk_paint_context.h"

namespace skin {

class Dc;
class CBkWindow;

// Sets font, colors and background mode for the element's text on the device context.
void BeginTextPaint(Dc& dc, const CBkWindow& element, BkPaintContext& ctx);
// Restores font, text color, background mode and background color in that order.
void EndTextPaint(Dc& dc, BkPaintContext& ctx);

// The style's skin in the element's state, else the background color (hover aware).
void PaintElementBackground(Dc& dc, const CBkWindow& element);

// How a kind changes the element's text drawing.
struct ElementTextOptions {
    const Rect* rect = nullptr;     // the text rect instead of the element rect less the margins
    bool bottomToVCenter = false;   // a bottom-aligned format is drawn vertically centred
    bool plainGdiplus = false;      // GDI+ text at alpha 254 without extended format or hint
};

// Draws `text` as the element's text (GDI+, shadow or plain DrawText as the style says).
void DrawElementText(Dc& dc, CBkWindow& element, const std::wstring& text, const ElementTextOptions& options = {});

// The font an element measures its text with: its own, its style's or the nearest
// ancestor's; a hover font replaces it while the element is hovered.
HFont MeasuringFont(const CBkWindow& element);

// The YaHei face draws its glyphs lower than GDI expects: moves a text rect up by the
// font's size steps `d` (3d + 3) and, for bottom-aligned text, keeps it at least
// |base height| + 3d + 4 high.
void AdjustRectForYaHei(Rect& r, uint32_t format, int d, int baseHeight);
// The size steps of a font against the pool's base height.
int FontSizeSteps(HFont font);

// The size the element's inner text needs, margins included. With an area offered the
// measuring rectangle is the element's top-left with the area's size.
Size MeasureElementText(const CBkWindow& element, bool areaOffered, Size area);

}  // namespace skin
