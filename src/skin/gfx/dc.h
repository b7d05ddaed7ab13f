#pragma once
// Dc: the device context of the skin framework. Every drawing of the framework goes
// through it. It wraps a QPainter on an image and keeps the GDI state the framework
// relies on — selected font, text color, background color and mode, clip region — with
// SaveDC/RestoreDC, and offers the GDI, msimg32 and GDI+ calls the framework uses.
#include <string_view>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include "skin/gfx/bk_font.h"
#include "skin/gfx/gdi_types.h"

namespace skin {

struct Pen {
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

// The GDI+ string format the framework uses.
enum class StringAlign { Near, Center, Far };
enum class StringTrimming { None, Character, Word, EllipsisCharacter, EllipsisWord, EllipsisPath };
struct StringFormat {
    StringAlign align = StringAlign::Near;
    StringAlign lineAlign = StringAlign::Near;
    bool lineLimit = false;  // only whole lines are shown
    bool noWrap = false;
    StringTrimming trimming = StringTrimming::Character;
    int renderingHint = 0;   // GDI+ TextRenderingHint; 1 and 2 draw without anti-aliasing
};

// DrawText's DT_CALCRECT without a device context: sets the rect's right and bottom to
// the extent of the text in `font` and answers its height.
int CalcTextRect(std::wstring_view text, HFont font, Rect& rect, uint32_t format);

class Dc {
public:
    // Draws into `target`, which must outlive the Dc.
    explicit Dc(QImage& target);
    ~Dc();
    Dc(const Dc&) = delete;
    Dc& operator=(const Dc&) = delete;

    QPainter& Painter() { return painter_; }
    // The target has at least 1.5 device pixels to a pixel: pictures with a dense ("@2x")
    // copy draw that copy.
    bool IsDense() const { return dense_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // --- GDI state --------------------------------------------------------------------
    HFont SelectFont(HFont font);  // answers the previous font; null selects the stock font
    HFont CurrentFont() const { return font_ ? font_ : StockFont(); }
    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return textColor_; }
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const { return bkColor_; }
    int SetBkMode(int mode);
    int GetBkMode() const { return bkMode_; }

    // Clip region; null region = no clipping. IntersectClipRect narrows the current one.
    void SelectClipRegion(const QRegion* region);
    void SelectClipRect(const Rect& rect);
    void IntersectClipRect(const Rect& rect);
    void SetClipPath(const QPainterPath& path);  // intersects, GDI+ style
    bool HasClip() const { return painter_.hasClipping(); }
    QRegion ClipRegion() const { return painter_.clipRegion(); }

    // Saves the whole state (including clip and transform); RestoreDC(-1) restores the
    // latest, RestoreDC(n) the state saved as level n and everything above it.
    int SaveDC();
    void RestoreDC(int level);

    // --- GDI drawing ------------------------------------------------------------------
    void FillSolidRect(const Rect& rect, COLORREF color);
    // A fill with constant alpha, as GDI+ fills with a translucent brush.
    void FillRectAlpha(const Rect& rect, COLORREF color, int alpha);
    // A 1-pixel rectangle outline, no fill.
    void FrameRect(const Rect& rect, COLORREF color);
    // GDI MoveTo/LineTo: the end point is not drawn.
    void DrawLine(int x1, int y1, int x2, int y2, const Pen& pen);
    // GDI Rectangle / RoundRect: outline with the pen, inside filled unless fill is CLR_INVALID.
    void DrawRectangle(const Rect& rect, const Pen& pen, COLORREF fill);
    void DrawRoundRect(const Rect& rect, int ellipseW, int ellipseH, const Pen& pen, COLORREF fill);
    // msimg32 GradientFill with two vertices over the rect.
    void GradientFill(const Rect& rect, COLORREF from, COLORREF to, bool vertical);

    // --- pictures (sources are premultiplied ARGB or RGB32) -------------------------------
    // BitBlt/StretchBlt SRCCOPY; half-tone smooths a stretch.
    void StretchBlt(const Rect& dst, const QImage& src, const Rect& srcRect, bool halftone);
    // TransparentBlt: pixels of the key color are left out.
    void TransparentBlt(const Rect& dst, const QImage& src, const Rect& srcRect, COLORREF key);
    // AlphaBlend: perPixel uses the source's alpha (AC_SRC_ALPHA), times constAlpha / 255.
    void AlphaBlend(const Rect& dst, const QImage& src, const Rect& srcRect, int constAlpha,
                    bool perPixel);
    // GDI+ DrawImage: srcRect stretched smoothly into dst with constant alpha (source alpha kept).
    void DrawImage(const Rect& dst, const QImage& src, const Rect& srcRect, int constAlpha);
    // GDI+ DrawImage of srcRect onto the parallelogram (p0 top-left, p1 top-right, p2 bottom-left).
    void DrawImagePoints(const QImage& src, const Rect& srcRect, const QPointF points[3]);

    // --- text -------------------------------------------------------------------------
    // DrawText with the DT_ flags; answers the height of the text. With DT_CALCRECT the
    // rect's right and bottom are set to the text's extent and nothing is drawn.
    int DrawText(std::wstring_view text, Rect& rect, uint32_t format);
    // DrawShadowText: the shadow (offset dx, dy) in shadowColor under the text in textColor;
    // the shadow blends in with `shadowAlpha` (0 leaves it out).
    int DrawShadowText(std::wstring_view text, Rect& rect, uint32_t format, COLORREF textColor,
                       COLORREF shadowColor, int dx, int dy, int shadowAlpha = 255);
    // GDI+ DrawString in an ARGB color with the string format, into the layout rect.
    void DrawString(std::wstring_view text, HFont font, const QRectF& layout, const StringFormat& format,
                    QColor color);
    // GDI+ MeasureString in a layout box; answers the size of the laid-out text.
    static QSizeF MeasureString(std::wstring_view text, HFont font, const QSizeF& layoutBox,
                                const StringFormat& format);

    // GetTextExtentPoint32 with the selected font.
    Size GetTextExtent(std::wstring_view text) const;
    // GetTextExtentExPoint: how many leading characters of `text` fit in `maxWidth`.
    int FitCharacters(std::wstring_view text, int maxWidth) const;
    // The height of the selected font's line.
    int FontHeight() const;

    // --- controls -----------------------------------------------------------------------
    // SetViewportOrgEx: logical (0, 0) is drawn at `origin` (device pixels of the target);
    // answers the previous origin. Scrolled rows draw at their own coordinates this way.
    Point SetViewportOrg(Point origin);
    Point ViewportOrg() const { return origin_; }
    // DrawIconEx: the icon stretched over the rect with its own alpha.
    void DrawIcon(const Rect& rect, const QImage& icon);
    // DrawFrameControl(DFC_BUTTON, DFCS_BUTTONCHECK / DFCS_BUTTONRADIO | state flags): the
    // classic check and radio boxes.
    void DrawFrameControl(const Rect& rect, int type, int state);
    // DrawThemeBackground of the "BUTTON" theme class (BP_CHECKBOX, BP_RADIOBUTTON, states
    // 1-8); answers false when no theme is available, so that callers fall back to
    // DrawFrameControl.
    bool DrawThemeButton(int part, int state, const Rect& rect);

    // --- GDI+ paths and transforms ------------------------------------------------------
    // GDI+ SetSmoothingMode: anti-aliased edges of paths and clips (kept by SaveDC).
    void SetSmoothing(bool on) { painter_.setRenderHint(QPainter::Antialiasing, on); }
    void FillPath(const QPainterPath& path, QColor color);
    void StrokePath(const QPainterPath& path, QColor color, qreal width);
    // Rotation about a point (degrees, clockwise as GDI+ RotateTransform); reset with ResetTransform.
    void RotateAt(qreal degrees, QPointF center);
    void ResetTransform();

    // The font DrawText uses when none is selected.
    static HFont StockFont();

private:
    struct Saved {
        HFont font;
        COLORREF textColor;
        COLORREF bkColor;
        int bkMode;
        Point origin;
    };
    const QFont& Font() const;
    // DrawText (without DT_CALCRECT) in a color that may be translucent.
    int DrawTextIn(std::wstring_view text, Rect& rect, uint32_t format, const QColor& color);

    QPainter painter_;
    bool dense_ = false;
    int width_;
    int height_;
    HFont font_ = nullptr;
    COLORREF textColor_ = 0;
    COLORREF bkColor_ = Rgb(255, 255, 255);
    int bkMode_ = OPAQUE;
    Point origin_;
    std::vector<Saved> saved_;
};

}  // namespace skin
