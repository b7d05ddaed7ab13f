#pragma once
// The common part of the picture skins ("png", "jpg", "skinpng", "skinjpg"): a picture
// turned once into a CBkBitmap, drawn as a state strip or in three parts with fixed
// margins, plus the partial, tiled, gray and mirrored drawings.
#include <QImage>

#include "skin/gfx/bk_bitmap.h"
#include "skin/skins/bk_skin_base.h"

namespace skin {

class CBkPictureSkin : public CBkSkinBase {
public:
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;
    void Draw(Dc& dc, const Rect& rect, int state) override;
    void DrawPartWithAttributes(Dc& dc, const Rect& dst, const Rect& src, const BkImageAttributes& attributes) override;
    void DrawPartOnGraphics(Dc& dc, const Rect& dst, const Rect& src) override;
    void DrawPointsMapped(Dc& dc, const QPointF* points3, const Rect& src) override;
    void DrawPartAlpha(Dc& dc, const Rect& dst, const Rect& src, int alpha) override;
    void DrawPartStretched(Dc& dc, const Rect& dst, const Rect& src) override;
    void DrawTiled(Dc& dc, const Rect& rect) override;
    void DrawPartGray(Dc& dc, const Rect& dst, const Rect& src) override;
    void DrawMirrored(Dc& dc, const Rect& rect) override;
    Size GetSize() const override;
    bool IgnoresState() const override { return subWidth_ == 0; }

    const CBkBitmap& Bitmap() const { return bitmap_; }

protected:
    // One piece: the source clipped to the picture (nothing when that is empty), blended
    // with per-pixel alpha times the constant alpha.
    void Piece(Dc& dc, const Rect& dst, Rect src, int alpha) const;
    // The "png" drawing rules with the given constant alpha.
    void DrawPng(Dc& dc, const Rect& rect, int state, int alpha) const;

    int src_ = 0;
    int subWidth_ = 0;
    int left_ = 0;
    int top_ = 0;
    int marginLeft_ = 0, marginRight_ = 0, marginTop_ = 0, marginBottom_ = 0;
    int middleTile_ = 0;
    int flip_ = 0;
    int alpha_ = 255;  // constant alpha of stretched drawing
    CBkBitmap bitmap_;

private:
    const QImage& GrayImage();

    QImage gray_;
    QImage mirrored_;
};

}  // namespace skin
