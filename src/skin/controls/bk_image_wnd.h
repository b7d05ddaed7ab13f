#pragma once
// "img": a picture from a skin — a state image of its strip, the whole picture, or the
// picture clipped to a pie, a rectangle, or mapped onto a parallelogram. With a "group" it
// joins the group registry (grouped image buttons toggle through it).
#include <string>
#include <vector>

#include "skin/element/bk_window.h"

namespace skin {

class CBkImageWnd : public CBkWindow {
public:
    ~CBkImageWnd() override;
    const char* ElementName() const override { return "img"; }
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;
    void AfterAttributes() override;

    int Sub() const { return sub_; }
    const std::string& Group() const { return group_; }

protected:
    void OnPaint(Dc& dc) override;
    void OnNcCalcSize(bool areaOffered, Size& size) override;

    std::string skin_;
    int sub_ = -1;
    int clipType_ = 0;
    std::string clipParam_;
    int alpha_ = -1;
    std::string group_;

private:
    static const BkAttrBinder<CBkImageWnd>& Attributes();
    std::string joined_;
    bool inGroup_ = false;
};

// "clipparam": comma-separated integers, empty items skipped, at most 20 read.
std::vector<int> ParseClipParams(const std::string& text);

}  // namespace skin
