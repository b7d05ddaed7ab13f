#pragma once
// A window description (a "layer") turned into its three element trees, laid out at the
// layer's size and painted offscreen the way the dialog host paints them: header, body and
// footer in that order, then the window's thin border line.
#include <string>

#include <QImage>

#include "skin/element/bk_panel.h"
#include "stand_in_controls.h"

namespace layoutshot {

class LayerView {
public:
    // False when the text does not parse or its root is not "layer".
    bool Load(const std::string& xml);
    int Width() const { return width_; }
    int Height() const { return height_; }
    // The element with the id in the header, the body or the footer, or null.
    skin::CBkWindow* Find(int id);
    void Layout();
    QImage Render();

private:
    StandInCreator creator_;
    skin::CBkDialog header_, body_, footer_;
    int width_ = 0, height_ = 0;
};

}  // namespace layoutshot
