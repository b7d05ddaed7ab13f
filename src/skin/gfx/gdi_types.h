/*
 * Holds plain values with no drawing of their own: colors are packed into integers and unpacked to
 * QColor, and rectangles are kept as four edges and converted to and from QRect. Rectangles are
 * not normalized, so inverted edges are possible and count as empty. The rectangle helpers return
 * new values instead of changing the object. The flag constants are meant to be combined with
 * bitwise or, while modes and pen styles are single numbers.
 */
#pragma once
// The small value types and constants of the Windows drawing model that the skin
// framework is written against: rectangles with exclusive right/bottom edges, COLORREF
// colors with red in the low byte, and the DrawText / pen / background-mode numbers.
#include <algorithm>
#include <cstdint>

#include <QColor>
#include <QRect>

namespace skin {

using COLORREF = uint32_t;
// Rgb leaves the top byte zero, so this value cannot equal a color made by it.
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Each part is cut to its low byte, so 256 becomes 0 instead of spilling into the next channel.
// Rgb(0x33, 0x66, 0xcc) gives 0xCC6633, with red lowest.
constexpr COLORREF Rgb(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }
// A COLORREF has no alpha of its own, so opacity comes separately. The top byte is ignored, which
// turns CLR_INVALID into white; test for it before converting.
inline QColor ToQColor(COLORREF c, int alpha = 255) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c), alpha);
}
// Alpha is dropped, so a translucent color does not survive a round trip.
inline COLORREF FromQColor(QColor c) { return Rgb(c.red(), c.green(), c.blue()); }

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int cx = 0;
    int cy = 0;
    bool operator==(const Size&) const = default;
};

// Right and bottom are outside the rectangle, as in GDI.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool operator==(const Rect&) const = default;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    // Inverted rectangles, with a negative width or height, count as empty too.
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    // The comparison is strict, so rectangles that merely touch do not intersect: for 0 to 10 and
    // 10 to 20 it asks whether 10 < 10.
    bool Intersects(const Rect& o) const {
        return std::max(left, o.left) < std::min(right, o.right) &&
               std::max(top, o.top) < std::min(bottom, o.bottom);
    }
    // Both sides move in, so the width shrinks by twice dx. A width of 10 deflated by 6 becomes
    // -2, which IsEmpty reports; negative amounts enlarge the rectangle.
    Rect Deflated(int dx, int dy) const { return {left + dx, top + dy, right - dx, bottom - dy}; }
    Rect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    QRect ToQRect() const { return QRect(left, top, Width(), Height()); }
    // QRect::right() is left + width - 1, so the exclusive edge is computed from the width. A
    // QRect at 10 with width 5 has right() 14 but gives right 15 here.
    static Rect FromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
    static Rect FromXywh(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }
};

// DrawText format flags.
inline constexpr uint32_t DT_TOP = 0x0;
// Being zero, DT_LEFT and DT_TOP cannot be detected with a bit test; they describe what happens
// when the other alignment flags are absent.
inline constexpr uint32_t DT_LEFT = 0x0;
inline constexpr uint32_t DT_CENTER = 0x1;
inline constexpr uint32_t DT_RIGHT = 0x2;
inline constexpr uint32_t DT_VCENTER = 0x4;
inline constexpr uint32_t DT_BOTTOM = 0x8;
inline constexpr uint32_t DT_WORDBREAK = 0x10;
inline constexpr uint32_t DT_SINGLELINE = 0x20;
inline constexpr uint32_t DT_EXPANDTABS = 0x40;
inline constexpr uint32_t DT_NOCLIP = 0x100;
inline constexpr uint32_t DT_CALCRECT = 0x400;
inline constexpr uint32_t DT_NOPREFIX = 0x800;
inline constexpr uint32_t DT_PATH_ELLIPSIS = 0x4000;
inline constexpr uint32_t DT_END_ELLIPSIS = 0x8000;
inline constexpr uint32_t DT_MODIFYSTRING = 0x10000;
inline constexpr uint32_t DT_WORD_ELLIPSIS = 0x40000;

// Background modes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// Pen styles.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_DASHDOTDOT = 4;
inline constexpr int PS_NULL = 5;

// DrawFrameControl: type and state flags of a button.
inline constexpr int DFC_BUTTON = 4;
// Zero as well: a check box is recognized by the missing DFCS_BUTTONRADIO bit.
inline constexpr int DFCS_BUTTONCHECK = 0x0000;
inline constexpr int DFCS_BUTTONRADIO = 0x0004;
inline constexpr int DFCS_INACTIVE = 0x0100;
inline constexpr int DFCS_PUSHED = 0x0200;
inline constexpr int DFCS_CHECKED = 0x0400;
inline constexpr int DFCS_TRANSPARENT = 0x0800;
inline constexpr int DFCS_HOT = 0x1000;

// Theme parts of the "BUTTON" class.
inline constexpr int BP_RADIOBUTTON = 2;
inline constexpr int BP_CHECKBOX = 3;

// Cursors.
inline constexpr int IDC_ARROW = 32512;
inline constexpr int IDC_HAND = 32649;

}  // namespace skin
