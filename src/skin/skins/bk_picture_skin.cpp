/*
 * Holds the drawing rules shared by the picture skins. A derived class fills bitmap_ in Prepare;
 * until then the drawing methods do nothing and the size is empty. Draw goes through DrawPng,
 * which splits the rect into pieces, and Piece clips and blends each one. The partial drawings
 * skip that clipping and pass the caller's source rect on. Gray and mirrored copies are made from
 * bitmap_ on first use and then kept, so bitmap_ must not change afterwards.
 */
#include "skin/skins/bk_picture_skin.h"

#include <algorithm>

#include "skin/element/bk_attr_binder.h"
#include "skin/gfx/dc.h"
#include "skin/style/bk_value_parse.h"

namespace skin {

AttrResult CBkPictureSkin::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    // Built on the first call and shared by all objects, since it holds member pointers and no
    // object state.
    static const BkAttrBinder<CBkPictureSkin> table = [] {
        const AttrResult ok = AttrResult::Ok;
        BkAttrBinder<CBkPictureSkin> t;
        t.Int("src", &CBkPictureSkin::src_, ok)
            .Int("subwidth", &CBkPictureSkin::subWidth_, ok)
            .Int("left", &CBkPictureSkin::left_, ok)
            .Int("top", &CBkPictureSkin::top_, ok)
            .Int("margin_left", &CBkPictureSkin::marginLeft_, ok)
            .Int("margin_right", &CBkPictureSkin::marginRight_, ok)
            .Int("margin_top", &CBkPictureSkin::marginTop_, ok)
            .Int("margin_bottom", &CBkPictureSkin::marginBottom_, ok)
            .Int("middle_tile", &CBkPictureSkin::middleTile_, ok)
            .Int("flip", &CBkPictureSkin::flip_, ok);
        return t;
    }();
    // The base goes first, so a name it knows never reaches the table.
    if (CBkSkinBase::SetAttribute(n, v, loading) != AttrResult::Unknown) return AttrResult::Ok;
    return table.Set(*this, n, v, loading);
}

Size CBkPictureSkin::GetSize() const {
    if (bitmap_.IsNull()) return {};
    return {subWidth_ ? subWidth_ : bitmap_.Width(), bitmap_.Height()};
}

void CBkPictureSkin::Piece(Dc& dc, const Rect& dst, Rect src, int alpha) const {
    // The destination is not reduced with the source. On a picture 120 wide, a source from 100 to
    // 140 keeps 20 columns, which are spread over the whole destination.
    src.left = std::max(src.left, 0);
    src.top = std::max(src.top, 0);
    src.right = std::min(src.right, bitmap_.Width());
    src.bottom = std::min(src.bottom, bitmap_.Height());
    if (src.IsEmpty() || dst.IsEmpty()) return;
    // The clipping above uses the size of bitmap_, so it has to come before For gets the rect.
    const QImage& picture = bitmap_.For(dc, src);
    dc.AlphaBlend(dst, picture, src, alpha, true);
}

void CBkPictureSkin::Draw(Dc& dc, const Rect& rect, int state) { DrawPng(dc, rect, state, alpha_); }

void CBkPictureSkin::DrawPng(Dc& dc, const Rect& rect, int state, int alpha) const {
    if (bitmap_.IsNull()) return;
    const int pw = bitmap_.Width();
    const int W = subWidth_ ? subWidth_ : pw, H = bitmap_.Height();
    if (subWidth_) {
        // A negative state asks for no image of the strip: the whole strip is drawn at natural
        // size, as "img" means by sub -1 and as "imglst" draws state -1.
        if (state < 0) {
            Piece(dc, Rect::FromXywh(rect.left, rect.top, pw, H), Rect{0, 0, pw, H}, alpha);
            return;
        }
        // Wraps the state to the whole images in the strip: 100 pixels with subwidth 25 hold 4, so
        // state 6 draws image 2 from column 50. The test on n avoids dividing by zero when
        // subwidth exceeds the picture.
        int n = pw / subWidth_;
        if (n > 0) state %= n;
        Piece(dc, Rect::FromXywh(rect.left, rect.top, W, H), Rect::FromXywh(subWidth_ * state, 0, W, H), alpha);
        return;
    }
    const int w = rect.Width(), h = rect.Height();
    const int sx = left_, sy = top_;
    const int ml = marginLeft_, mr = marginRight_, mt = marginTop_, mb = marginBottom_;
    // Without top and bottom margins the picture is never stretched in height past its own: a rect
    // 40 high shows a picture 30 high in its upper 30 rows.
    const int shownH = std::min(h, H);

    if (ml > 0)
        Piece(dc, Rect::FromXywh(rect.left, rect.top, ml, shownH), Rect::FromXywh(sx, sy, ml, h), alpha);
    else if (mt > 0)
        Piece(dc, Rect::FromXywh(rect.left, rect.top, w, mt), Rect::FromXywh(sx, sy, w, mt), alpha);

    if (mt > 0 || mb > 0) {
        // The middle stretches both ways. With a picture 30 high and margins of 5, a rect 50 high
        // spreads 20 source rows over 40.
        Piece(dc, Rect::FromXywh(rect.left + ml, rect.top + mt, w - ml - mr, h - mt - mb),
              Rect::FromXywh(sx + ml, sy + mt, std::min(W, w) - ml - mr, std::min(H, h) - mt - mb), alpha);
    } else if (middleTile_) {
        const int tile = pw - ml - mr;
        const int end = rect.left + w - mr;
        // A picture 100 wide with margins of 10 gives tiles of 80. In a rect 200 wide at 0 they
        // start at 10, 90 and 170, the last cut to 20. Testing tile > 0 keeps the loop from
        // running forever when the margins use up the picture.
        for (int x = rect.left + ml; tile > 0 && x < end; x += tile) {
            int cw = std::min(tile, end - x);
            Piece(dc, Rect::FromXywh(x, rect.top, cw, shownH), Rect::FromXywh(sx + ml, sy, cw, h), alpha);
        }
    } else {
        Piece(dc, Rect::FromXywh(rect.left + ml, rect.top, w - ml - mr, shownH),
              Rect::FromXywh(sx + ml, sy, std::min(W, w) - ml - mr, h), alpha);
    }

    if (mr > 0)
        Piece(dc, Rect::FromXywh(rect.right - mr, rect.top, mr, shownH), Rect::FromXywh(W - mr, sy, mr, h), alpha);
    else if (mb > 0)
        Piece(dc, Rect::FromXywh(rect.left, rect.bottom - mb, w, mb), Rect::FromXywh(sx, H - mb, w, mb), alpha);
}

const QImage& CBkPictureSkin::GrayImage() {
    // Callers check bitmap_ first, so there is a picture to convert.
    if (gray_.isNull()) gray_ = MakeGrayImage(bitmap_.Image());
    return gray_;
}

void CBkPictureSkin::DrawPartWithAttributes(Dc& dc, const Rect& dst, const Rect& src,
                                            const BkImageAttributes& attributes) {
    if (bitmap_.IsNull()) return;
    dc.DrawImage(dst, attributes.gray ? GrayImage() : bitmap_.Image(), src, attributes.alpha);
}

void CBkPictureSkin::DrawPartOnGraphics(Dc& dc, const Rect& dst, const Rect& src) {
    if (bitmap_.IsNull()) return;
    // For gets a local copy because src is const, and the drawing uses that same copy.
    Rect from = src;
    const QImage& picture = bitmap_.For(dc, from);
    dc.DrawImage(dst, picture, from, 255);
}

void CBkPictureSkin::DrawPointsMapped(Dc& dc, const QPointF* points3, const Rect& src) {
    if (!bitmap_.IsNull()) dc.DrawImagePoints(bitmap_.Image(), src, points3);
}

void CBkPictureSkin::DrawPartAlpha(Dc& dc, const Rect& dst, const Rect& src, int alpha) {
    if (bitmap_.IsNull()) return;
    Rect from = src;
    const QImage& picture = bitmap_.For(dc, from);
    // The caller's alpha is used in place of alpha_, unlike in DrawPartStretched.
    dc.AlphaBlend(dst, picture, from, alpha, true);
}

void CBkPictureSkin::DrawPartStretched(Dc& dc, const Rect& dst, const Rect& src) {
    if (bitmap_.IsNull()) return;
    Rect from = src;
    const QImage& picture = bitmap_.For(dc, from);
    dc.DrawImage(dst, picture, from, alpha_);
}

void CBkPictureSkin::DrawTiled(Dc& dc, const Rect& rect) {
    if (bitmap_.IsNull()) return;
    const int w = bitmap_.Width(), h = bitmap_.Height();
    const Rect whole{0, 0, w, h};
    // A tile that would cross the right or bottom edge is left out: a picture 20 wide in a rect 50
    // wide is drawn at 0 and 20, and the last 10 pixels stay untouched.
    for (int y = rect.top; y + h <= rect.bottom; y += h)
        for (int x = rect.left; x + w <= rect.right; x += w)
            dc.AlphaBlend(Rect::FromXywh(x, y, w, h), bitmap_.Image(), whole, alpha_, true);
}

void CBkPictureSkin::DrawPartGray(Dc& dc, const Rect& dst, const Rect& src) {
    if (!bitmap_.IsNull()) dc.DrawImage(dst, GrayImage(), src, 255);
}

void CBkPictureSkin::DrawMirrored(Dc& dc, const Rect& rect) {
    if (bitmap_.IsNull()) return;
    // Flips left to right; the vertical order stays.
    if (mirrored_.isNull()) mirrored_ = bitmap_.Image().mirrored(true, false);
    dc.DrawImage(rect, mirrored_, Rect{0, 0, mirrored_.width(), mirrored_.height()}, 255);
}

}  // namespace skin
