#pragma once
// The layer the host tests run on, offscreen and on a real desktop. The element
// coordinates the desktop tests click at are taken from it (and checked against the
// layout by the offscreen tests).
#include <string>

namespace hosttest {

// Header: an id-less caption text, two buttons; body: id-less text, a button, a link
// button, a text with id and tip; footer: the OK button.
inline constexpr char kTestLayer[] = R"(<?xml version="1.0" encoding="utf-8"?>
<layer title="宿主测试" width="400" height="300" min_width="300" min_height="200">
  <header height="30" crbg="DCE6F0">
    <text pos="8,4,200,26">标题文字</text>
    <testbtn id="10" pos="-60,4,-34,26">_</testbtn>
    <testbtn id="2" pos="-30,4,-4,26">X</testbtn>
  </header>
  <body crbg="FFFFFF">
    <text pos="10,10,200,30">正文没有编号</text>
    <testbtn id="11" pos="10,60,110,90">打开</testbtn>
    <testbtn id="12" pos="120,60,220,90" href="https://example.com/help?a=1">帮助</testbtn>
    <text id="13" pos="10,110,200,130" tip="提示文字">带编号的文字</text>
  </body>
  <footer height="40" crbg="F0F0F0"><testbtn id="1" pos="-110,8,-10,32">确定</testbtn></footer>
</layer>)";

// The same window with "resize".
inline std::string ResizableTestLayer() {
    std::string layer = kTestLayer;
    layer.replace(layer.find("<layer "), 7, "<layer resize=\"1\" ");
    return layer;
}

// A small second dialog: OK (1) and Cancel (2).
inline constexpr char kInnerLayer[] = R"(<?xml version="1.0" encoding="utf-8"?>
<layer title="内层测试" width="240" height="140">
  <header height="30" crbg="DCE6F0"><text pos="8,4,200,26">内层</text></header>
  <body crbg="FFFFFF">
    <testbtn id="1" pos="20,50,110,80">确定</testbtn>
    <testbtn id="2" pos="130,50,220,80">取消</testbtn>
  </body>
</layer>)";

// Client points of the test layer (400 × 300): element centres and free areas.
struct LayerPoint {
    int id;  // the element there (0: an id-less element)
    int x, y;
};
inline constexpr LayerPoint kCaptionText{0, 20, 12};
inline constexpr LayerPoint kHeaderButton{10, 353, 15};
inline constexpr LayerPoint kCloseButton{2, 383, 15};
inline constexpr LayerPoint kBodyText{0, 20, 50};
inline constexpr LayerPoint kOpenButton{11, 60, 105};
inline constexpr LayerPoint kLinkButton{12, 170, 105};
inline constexpr LayerPoint kTipText{13, 100, 150};
inline constexpr LayerPoint kOkButton{1, 340, 280};
inline constexpr LayerPoint kEmptyBody{0, 300, 220};

}  // namespace hosttest
