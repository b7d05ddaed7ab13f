#pragma once
// "icon": an icon resource of the resource module ("<src>.ico") at "size" × "size"
// pixels, or with "oem" one of the platform's predefined icons (IDI_ numbers), loaded when
// "src" changes and drawn stretched over the element.
#include <QImage>

#include "skin/element/bk_window.h"

namespace skin {

class CBkIconWnd : public CBkWindow {
public:
    const char* ElementName() const override { return "icon"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;
    void AfterAttributes() override { LoadIcon(); }
    const QImage& Icon() const { return icon_; }

protected:
    void OnPaint(Dc& dc) override;
    void OnNcCalcSize(bool areaOffered, Size& size) override;

private:
    static const BkAttrBinder<CBkIconWnd>& Attributes();
    void LoadIcon();

    int src_ = -1;
    int oem_ = 0;
    int size_ = 16;
    int loadedSrc_ = -1;
    bool loaded_ = false;
    QImage icon_;
};

// The image of an icon file nearest to `size` (the smallest at least that big, else the
// largest), scaled to size × size; null when the bytes are no icon.
QImage DecodeIcon(const std::string& bytes, int size);

}  // namespace skin
