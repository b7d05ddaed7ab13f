#pragma once
// "imglst" (CBkImageSkin): a horizontal strip of equally wide state images from a bitmap,
// copied plainly, with a color key or with per-pixel alpha. Its bitmap attributes are
// shared by "imgframe" and "imghorzex".
#include <QImage>

#include "skin/skins/bk_skin_base.h"

namespace skin {

enum class BkBitmapMode { None, Mask, Alpha };

class CBkImageSkin : public CBkSkinBase {
public:
    const char* ElementName() const override { return "imglst"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;
    void Draw(Dc& dc, const Rect& rect, int state) override;
    Size GetSize() const override;
    bool IgnoresState() const override { return subWidth_ == 0; }
    bool Prepare() override;

protected:
    // Copies src of the bitmap to dst by the mode; "alpha" blends only 32-bit bitmaps.
    void Blit(Dc& dc, const Rect& dst, const Rect& src, bool halftone) const;
    int ImageWidth() const { return subWidth_ ? subWidth_ : bitmap_.width(); }

    int src_ = 0;
    BkBitmapMode mode_ = BkBitmapMode::None;
    COLORREF maskColor_ = Rgb(0xFF, 0x00, 0xFF);
    int subWidth_ = 0;
    int stretchX_ = 0;
    int stretchY_ = 0;
    QImage bitmap_;
    QImage keyed_;  // "mask" mode: the bitmap with its mask color made transparent, made once
};

}  // namespace skin
