#pragma once
// The check box and radio box kinds: a box of the platform theme (or the classic frame
// control) at the left, the element's text beside it, vertically centred.
#include "skin/element/bk_window.h"

namespace skin {

class CBkBoxButton : public CBkWindow {
public:
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;
    bool RepaintsOnStateChange() const override { return true; }
    bool IsChecked() const { return (State() & BkStateChecked) != 0; }
    Rect PaintRect() const override;

protected:
    CBkBoxButton(int boxSize, int textSpacing, bool radio)
        : boxSize_(boxSize), textSpacing_(textSpacing), radio_(radio) {}
    void OnPaint(Dc& dc) override;
    void OnNcCalcSize(bool areaOffered, Size& size) override;

    int boxSize_;
    int textSpacing_;

private:
    static const BkAttrBinder<CBkBoxButton>& Attributes();
    // The theme state: checked 5-8, unchecked 1-4, each normal, hover, pressed, disabled.
    int ThemeState() const;
    // Where the label is drawn: right of the box, on past the rect when it is longer.
    Rect LabelRect() const;

    bool radio_;
    // Accepted and kept, as the layouts write them; programs set check states themselves.
    int check_ = 0;
    std::string skin_;
    std::string skinCheck_;
};

}  // namespace skin
