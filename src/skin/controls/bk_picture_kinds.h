#pragma once
// The picture kinds that draw a whole picture stretched over the element: "memimage" (a
// picture of program code), "hicon" (an icon of program code) and "storageimage" (a
// picture file, read at every paint).
#include <cstdint>
#include <string>

#include "skin/element/bk_window.h"

namespace skin {

class CBkMemoryImage : public CBkWindow {
public:
    const char* ElementName() const override { return "memimage"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;

protected:
    void OnPaint(Dc& dc) override;

private:
    int64_t picture_ = 0;
};

class CBkHIcon : public CBkWindow {
public:
    ~CBkHIcon() override;
    const char* ElementName() const override { return "hicon"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;

protected:
    void OnPaint(Dc& dc) override;

private:
    int64_t icon_ = 0;
    int autoDelete_ = 0;
};

class CBkStorageImage : public CBkWindow {
public:
    const char* ElementName() const override { return "storageimage"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;

protected:
    void OnPaint(Dc& dc) override;

private:
    static const BkAttrBinder<CBkStorageImage>& Attributes();
    std::wstring filePath_;
    int subWidth_ = 0;
    int sub_ = 0;
};

// A decimal number as program code writes a handle; 0 for anything else.
int64_t ParseHandle(const std::string& text);

}  // namespace skin
