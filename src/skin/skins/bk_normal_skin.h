#pragma once
// "skinpng" and "skinjpg" (CBkNormalSkin): a picture from a file beside the program or
// from a resource, prepared once through BkSkinPool, drawn like "png" with a constant alpha.
#include <string>

#include "skin/skins/bk_picture_skin.h"

namespace skin {

class CBkNormalSkin : public CBkPictureSkin {
public:
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;
    bool Prepare() override;

protected:
    virtual const char* PictureType() const = 0;
    // "skinpng" may take its alpha from the skin settings file.
    virtual bool UsesExternAlpha() const { return false; }

private:
    std::wstring file_;
    std::wstring externAlphaKey_;
};

class CBkNormalPngSkin : public CBkNormalSkin {
public:
    const char* ElementName() const override { return "skinpng"; }

protected:
    const char* PictureType() const override { return "png"; }
    bool UsesExternAlpha() const override { return true; }
};

class CBkNormalJPGSkin : public CBkNormalSkin {
public:
    const char* ElementName() const override { return "skinjpg"; }

protected:
    const char* PictureType() const override { return "jpg"; }
};

}  // namespace skin
