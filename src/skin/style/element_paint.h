#pragma once
// How an element resolves its look from its own settings, its style and its ancestors when
// it paints its background and its text, and how it measures its text.
#include <string>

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

// Draws `text` as the element's text (GDI+, shadow or plain DrawText as the style says).
void DrawElementText(Dc& dc, CBkWindow& element, const std::wstring& text);

// The size the element's inner text needs, margins included. With an area offered the
// measuring rectangle is the element's top-left with the area's size.
Size MeasureElementText(const CBkWindow& element, bool areaOffered, Size area);

}  // namespace skin
