#pragma once
// The skin picture kinds measured by their skin: "imggray" (the whole picture, gray on
// demand), "imgex" (one state image at a constant alpha) and "imgrotale" (one state
// image, rotated about the element's centre).
#include <string>

#include "skin/element/bk_window.h"

namespace skin {

class CBkSkinPictureWnd : public CBkWindow {
public:
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;

protected:
    void OnNcCalcSize(bool areaOffered, Size& size) override;
    // Image "sub" of the skin's strip (the skin's width per image).
    Rect SubImageRect(const Size& skinSize) const;

    std::string skin_;
    int sub_ = 0;

private:
    static const BkAttrBinder<CBkSkinPictureWnd>& Attributes();
};

class CBkImgGray : public CBkSkinPictureWnd {
public:
    const char* ElementName() const override { return "imggray"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;

protected:
    void OnPaint(Dc& dc) override;

private:
    int gray_ = 0;
};

class CBkImageEx : public CBkSkinPictureWnd {
public:
    const char* ElementName() const override { return "imgex"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;

protected:
    void OnPaint(Dc& dc) override;

private:
    int alpha_ = 255;
};

class CBkImageRotale : public CBkSkinPictureWnd {
public:
    const char* ElementName() const override { return "imgrotale"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;

protected:
    void OnPaint(Dc& dc) override;

private:
    int angle_ = 0;
};

}  // namespace skin
