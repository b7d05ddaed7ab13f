/*
 * Draws state images cut from a bitmap that Prepare takes from the BMP pool. Attributes are set
 * first, then Prepare builds the image the mode needs, and Draw works out source and destination
 * rects and leaves the copying to Blit. Until Prepare succeeds, bitmap_ is null and Draw does
 * nothing. Later changes to the source, mode or mask color do not rebuild an image already
 * prepared.
 */
#include "skin/skins/bk_image_skin.h"

#include "skin/gfx/dc.h"
#include "skin/skins/bk_image_pools.h"
#include "skin/style/bk_value_parse.h"

namespace skin {

AttrResult CBkImageSkin::SetAttribute(const std::string& n, const std::string& v, bool loading) {
    if (CBkSkinBase::SetAttribute(n, v, loading) != AttrResult::Unknown) return AttrResult::Ok;
    if (n == "src") src_ = ParseInt(v);
    else if (n == "mode") {
        // An unlisted value returns Unknown and leaves the earlier mode in place.
        if (v == "none") mode_ = BkBitmapMode::None;
        else if (v == "mask") mode_ = BkBitmapMode::Mask;
        else if (v == "alpha") mode_ = BkBitmapMode::Alpha;
        else return AttrResult::Unknown;
    }
    else if (n == "maskcolor") maskColor_ = ParseColor(v);
    else if (n == "subwidth") subWidth_ = ParseInt(v);
    else if (n == "stretch-x") stretchX_ = ParseInt(v);
    else if (n == "stretch-y") stretchY_ = ParseInt(v);
    else return AttrResult::Unknown;
    return AttrResult::Ok;
}

bool CBkImageSkin::Prepare() {
    if (!bitmap_.isNull()) return true;
    // Assigning a QImage shares the pool's pixels until one side changes, so the conversion below
    // leaves the cached bitmap as it was.
    if (const QImage* bmp = BkBmpPool::Instance().Get(src_)) bitmap_ = *bmp;
    if (!bitmap_.isNull() && mode_ == BkBitmapMode::Mask) keyed_ = MakeColorKeyed(bitmap_, maskColor_);
    // A plain copy shows the colors; the alpha byte of a 32-bit bitmap (often zero) must not
    // make them vanish in the back buffer.
    if (mode_ == BkBitmapMode::None && bitmap_.hasAlphaChannel()) bitmap_ = bitmap_.convertToFormat(QImage::Format_RGB32);
    return !bitmap_.isNull();
}

void CBkImageSkin::Blit(Dc& dc, const Rect& dst, const Rect& src, bool halftone) const {
    switch (mode_) {
        case BkBitmapMode::None: dc.StretchBlt(dst, bitmap_, src, halftone); break;
        case BkBitmapMode::Mask: dc.AlphaBlend(dst, keyed_, src, 255, true); break;
        case BkBitmapMode::Alpha:
            if (bitmap_.hasAlphaChannel()) dc.AlphaBlend(dst, bitmap_, src, 255, true);
            break;
    }
}

void CBkImageSkin::Draw(Dc& dc, const Rect& rect, int state) {
    if (bitmap_.isNull()) return;
    const int h = bitmap_.height();
    // State -1 takes the whole bitmap, any other state its slice of the strip.
    const Rect src = state == -1 ? Rect{0, 0, bitmap_.width(), h} : Rect::FromXywh(state * subWidth_, 0, subWidth_, h);
    if (stretchX_ && stretchY_) {
        if (mode_ == BkBitmapMode::Alpha) return;
        Blit(dc, Rect::FromXywh(rect.left, rect.top, stretchX_, stretchY_), src, true);
        return;
    }
    // Without a strip width a slice would be zero pixels wide, so here just the whole bitmap can
    // be drawn.
    if (subWidth_ == 0 && state != -1) return;
    Blit(dc, Rect::FromXywh(rect.left, rect.top, src.Width(), h), src, false);
}

Size CBkImageSkin::GetSize() const {
    // Both stretch values must be nonzero, the same test as in Draw, so the measured size matches
    // the drawn one.
    if (stretchX_ && stretchY_) return {stretchX_, stretchY_};
    return {ImageWidth(), bitmap_.height()};
}

}  // namespace skin
