/*
 * Paints and measures an element's background and text from its own settings and its style.
 * DrawElementText brackets its work with BeginTextPaint and EndTextPaint, which select font and
 * colors and later restore them through the paint context. In between it settles format, rectangle
 * and drawing method. Measuring works without a device context and finds its font through
 * MeasuringFont.
 */
#include "skin/style/element_paint.h"

#include <cmath>
#include <cstdlib>

#include "skin/element/bk_window.h"
#include "skin/gfx/dc.h"
#include "skin/skins/bk_skin_registry.h"
#include "skin/style/bk_font_pool.h"
#include "skin/style/bk_style.h"

namespace skin {

namespace {

// CLR_INVALID means unset; if both colors are unset the result is too, and callers test for that.
COLORREF Either(COLORREF own, COLORREF fallback) { return own != CLR_INVALID ? own : fallback; }

// The YaHei face draws its glyphs lower than GDI expects; move the rectangle up by the
// font's size steps so that texts of every size sit where the layouts were drawn for.
void AdjustForYaHei(Rect& r, uint32_t format, int steps, int baseHeight, bool fixRect) {
    const int d = steps;
    const int h = std::abs(baseHeight);
    if (format & DT_BOTTOM) {
        const int originalTop = r.top;
        r = r.Offset(0, -(2 * d + 2));
        // With base height -12, 2 steps and a rectangle from 10 to 30, the shift gives 4 to 24.
        // The height must be at least 22, so the bottom becomes 26; the second test then moves it
        // to 27, measured from the original top.
        if (fixRect) {
            if (r.Height() < h + 3 * d + 4) r.bottom = r.top + h + 3 * d + 4;
            if (r.bottom - h - d - 3 < originalTop) r.bottom = originalTop + h + d + 3;
        }
    } else if (!(format & DT_VCENTER)) {
        // Top alignment has no flag bit of its own, so it is what remains here; vertically
        // centered text is not moved.
        r = r.Offset(0, -(3 * d + 3));
    }
}

StringFormat GdiplusFormat(uint32_t format, uint32_t formatEx, int renderingHint) {
    // Later tests override earlier ones: extended bits beat the DT flags, center beats right and
    // bottom beats vertical center. Right and bottom alignment come only from the extended bits.
    StringFormat sf;
    if (format & DT_CENTER) sf.align = StringAlign::Center;
    if (format & DT_VCENTER) sf.lineAlign = StringAlign::Center;
    if (formatEx & BkTextExLineLimit) sf.lineLimit = true;
    if (formatEx & BkTextExRight) sf.align = StringAlign::Far;
    if (formatEx & BkTextExCenter) sf.align = StringAlign::Center;
    if (formatEx & BkTextExVCenter) sf.lineAlign = StringAlign::Center;
    if (formatEx & BkTextExBottom) sf.lineAlign = StringAlign::Far;
    if (format & DT_END_ELLIPSIS) sf.trimming = StringTrimming::EllipsisCharacter;
    if (format & DT_WORD_ELLIPSIS) sf.trimming = StringTrimming::EllipsisWord;
    if (format & DT_PATH_ELLIPSIS) sf.trimming = StringTrimming::EllipsisPath;
    sf.renderingHint = renderingHint;
    return sf;
}

}  // namespace

HFont MeasuringFont(const CBkWindow& element) {
    const BkStyle& style = element.Style();
    HFont font = element.Font() ? element.Font() : style.font;
    // The nearest ancestor with a font supplies it, its own font before that of its style.
    for (const CBkWindow* p = element.Parent(); !font && p; p = p->Parent())
        font = p->Font() ? p->Font() : p->Style().font;
    // The hover font is searched separately up the parents and, if found, replaces even a font set
    // on the element.
    if (element.State() & BkStateHover) {
        HFont hover = style.hoverFont;
        for (const CBkWindow* p = element.Parent(); !hover && p; p = p->Parent()) hover = p->Style().hoverFont;
        if (hover) font = hover;
    }
    return font ? font : BkFontPool::Instance().Get(0);
}

// Must be paired with EndTextPaint on the same context; each flag records that an old value was
// saved.
void BeginTextPaint(Dc& dc, const CBkWindow& element, BkPaintContext& ctx) {
    const BkStyle& style = element.Style();
    ctx.textRect = element.GetRect().Deflated(style.xMargin, style.yMargin);
    if (!style.skin.empty()) {
        // Opaque text background would cover the skin picture behind the letters.
        ctx.oldBkMode = dc.SetBkMode(TRANSPARENT);
        ctx.bkModeChanged = true;
    }
    COLORREF bg = Either(element.BgColor(), style.crBg);
    if (bg != CLR_INVALID) {
        ctx.oldBkColor = dc.SetBkColor(bg);
        ctx.bkColorChanged = true;
    }
    HFont font = element.Font() ? element.Font() : style.font;
    if (!font) font = BkFontPool::Instance().Get(0);
    COLORREF text = Either(element.TextColor(), style.crText);
    // Disabled wins over hover, so a disabled element under the mouse keeps its normal font.
    if (element.IsDisabledDeep()) {
        if (style.crDisabledText != CLR_INVALID) text = style.crDisabledText;
    } else if (element.State() & BkStateHover) {
        if (style.hoverFont) font = style.hoverFont;
        if (style.crHoverText != CLR_INVALID) text = style.crHoverText;
    }
    ctx.oldFont = dc.SelectFont(font);
    ctx.fontChanged = true;
    if (text != CLR_INVALID) {
        ctx.oldTextColor = dc.SetTextColor(text);
        ctx.textColorChanged = true;
    }
}

void EndTextPaint(Dc& dc, BkPaintContext& ctx) {
    if (ctx.fontChanged) dc.SelectFont(ctx.oldFont);
    if (ctx.textColorChanged) dc.SetTextColor(ctx.oldTextColor);
    if (ctx.bkModeChanged) dc.SetBkMode(ctx.oldBkMode);
    if (ctx.bkColorChanged) dc.SetBkColor(ctx.oldBkColor);
    // Clearing the flags makes a second call with the same context do nothing.
    ctx = BkPaintContext{};
}

void PaintElementBackground(Dc& dc, const CBkWindow& element) {
    const BkStyle& style = element.Style();
    if (!style.skin.empty()) {
        if (CBkSkinBase* skin = BkSkinRegistry::Instance().Get(style.skin))
            skin->Draw(dc, element.GetRect(), static_cast<int>(element.State()));
        // A style that names a skin never falls back to the background colors, even if the skin is
        // not found.
        return;
    }
    COLORREF color = Either(element.BgColor(), style.crBg);
    // The style's hover color also beats a background color set on the element.
    if ((element.State() & BkStateHover) && style.crBgHover != CLR_INVALID) color = style.crBgHover;
    if (color == CLR_INVALID) return;
    if (style.bgGdiplus)
        dc.FillRectAlpha(element.GetRect(), color, style.alphaBg);
    else
        dc.FillSolidRect(element.GetRect(), color);
}

// Differs from AdjustForYaHei in that bottom-aligned text moves by 3 * d + 3 and the minimum
// height always applies.
void AdjustRectForYaHei(Rect& r, uint32_t format, int d, int baseHeight) {
    const int h = std::abs(baseHeight);
    if (format & DT_BOTTOM) {
        r = r.Offset(0, -(3 * d + 3));
        if (r.Height() < h + 3 * d + 4) r.bottom = r.top + h + 3 * d + 4;
    } else if (!(format & DT_VCENTER)) {
        r = r.Offset(0, -(3 * d + 3));
    }
}

int FontSizeSteps(HFont font) {
    // Heights are negative by default, so a larger font gives positive steps: base -12 and font
    // -14 give 2. A null font gives 0.
    return BkFontPool::Instance().BaseHeight() - (font ? font->height : BkFontPool::Instance().BaseHeight());
}

void DrawElementText(Dc& dc, CBkWindow& element, const std::wstring& text, const ElementTextOptions& options) {
    if (text.empty()) return;
    const BkStyle& style = element.Style();
    BkPaintContext ctx;
    BeginTextPaint(dc, element, ctx);

    uint32_t& cached = element.CachedTextFormat();
    // Zero means no format has been taken yet; ForceStyle takes it from the style again on every
    // draw.
    if (cached == 0 || element.ForceStyle()) cached = style.textFormat;
    // Working on a copy keeps the switch to vertical centering below out of the element's cached
    // format.
    uint32_t format = cached;
    if (options.bottomToVCenter && (format & DT_BOTTOM)) format = (format & ~DT_BOTTOM) | DT_VCENTER;

    // A rectangle from the options is used as given, without the style's margins.
    Rect r = options.rect ? *options.rect : ctx.textRect;
    BkFontPool& pool = BkFontPool::Instance();
    if (pool.IsYaHeiFace() && style.yhResizeDisable != 1) {
        // The current font is the one BeginTextPaint selected, so this has to come after it.
        int steps = pool.BaseHeight() - dc.CurrentFont()->height;
        AdjustForYaHei(r, format, steps, pool.BaseHeight(), element.FixTextRect());
    }

    if (style.gdiplus) {
        // An element alpha of -1 means it has none of its own.
        int alpha = element.TextAlpha() != -1 ? element.TextAlpha() : style.alphaText;
        alpha &= 0xFF;
        // Full opacity is drawn as 254, and plainGdiplus uses 254 whatever alpha was chosen.
        if (alpha == 255 || options.plainGdiplus) alpha = 254;
        StringFormat sf = options.plainGdiplus ? GdiplusFormat(format, 0, 0)
                                               : GdiplusFormat(format, style.textFormatEx, style.textRenderingHint);
        dc.DrawString(text, dc.CurrentFont(), QRectF(r.left, r.top, r.Width(), r.Height()), sf,
                      ToQColor(dc.GetTextColor(), alpha));
    } else if (style.shadow) {
        dc.DrawShadowText(text, r, format, dc.GetTextColor(), style.crShadow, 2, 2);
    } else {
        dc.DrawText(text, r, format);
    }
    EndTextPaint(dc, ctx);
}

Size MeasureElementText(const CBkWindow& element, bool areaOffered, Size area) {
    const BkStyle& style = element.Style();
    Rect r = element.GetRect();
    if (areaOffered) {
        // An offered area replaces the element's size but keeps its top left corner.
        r.right = r.left + area.cx;
        r.bottom = r.top + area.cy;
    }
    HFont font = MeasuringFont(element);
    r = r.Deflated(style.xMargin, style.yMargin);
    // Wrapped text is limited by width only, so the bottom is moved far down.
    if (style.textFormat & DT_WORDBREAK) r.bottom = 0x7fff;

    Size text;
    const std::wstring& inner = element.InnerText();
    if (!inner.empty()) {
        if (style.gdiplusCalcText) {
            const CBkWindow* parent = element.Parent();
            // The limit for GDI+ measuring is the parent's whole rectangle, or the element's own
            // without a parent.
            Rect box = parent ? parent->GetRect() : r;
            QSizeF s = Dc::MeasureString(inner, font, QSizeF(box.Width(), box.Height()), StringFormat{});
            // Rounding up keeps a fraction of a pixel from cutting off the text.
            text = {static_cast<int>(std::ceil(s.width())), static_cast<int>(std::ceil(s.height()))};
        } else {
            Rect calc = r;
            // The low four bits hold the alignment flags, which are dropped for measuring;
            // DT_CALCRECT resizes calc to the text.
            CalcTextRect(inner, font, calc, (style.textFormat & ~0x0Fu) | DT_CALCRECT);
            text = {calc.Width(), calc.Height()};
        }
    }
    // Adds back the margins taken off above: text 40 wide with an x-margin of 3 measures 46.
    return {text.cx + 2 * style.xMargin, text.cy + 2 * style.yMargin};
}

}  // namespace skin
