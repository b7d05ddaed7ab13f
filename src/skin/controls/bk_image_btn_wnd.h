#pragma once
// "imgbtn": an image button — its skin in the state index, an icon and a mask over it, a
// caption under it. In a group it toggles: clicking the checked member unchecks it,
// clicking another checks it and unchecks the rest.
#include "skin/controls/bk_image_wnd.h"

namespace skin {

class CBkImageBtnWnd : public CBkImageWnd {
public:
    const char* ElementName() const override { return "imgbtn"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;
    bool RepaintsOnStateChange() const override { return true; }

    // The skin image the button shows now.
    int StateIndex() const;

protected:
    void OnPaint(Dc& dc) override;
    void OnLButtonUp(WPARAM keys, Point pt) override;

private:
    static const BkAttrBinder<CBkImageBtnWnd>& Attributes();
    void DrawCaption(Dc& dc);

    std::string ico_;
    int icoTop_ = -1;
    std::wstring caption_;
    int captionTop_ = -1;
    std::string mask_;
};

}  // namespace skin
