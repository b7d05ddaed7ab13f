#include "viewer/v_main_dlg.h"

#include <malloc.h>

#include "platform/files.h"
#include "skin/listwnd/bk_expend_img.h"
#include "skin/style/bk_string.h"
#include "viewer/request_file.h"

namespace viewer {

namespace {
constexpr int kMinimizeButton = 102;
constexpr int kCloseButton = 103;
// A close request of the window manager (or Alt+F4) arrives as a click on 2.
constexpr int kCloseRequest = 2;
constexpr int kProductNameString = 10000;
}  // namespace

VMainDlg::VMainDlg() : CBkDialogImpl(kLayerId, skin::BkHostOptions::Viewer()) {
    SetControlCreator(&creator_);
    SetShadowSize(kShadowSize);
    SetShadowPaintHook(this);
    SetDrawBorder(false);
    SetRoundFrame(false);
    NotifyTable().OnClick(kMinimizeButton, [this] { OnMinimize(); });
    NotifyTable().OnClick(kCloseButton, [this] { Close(); });
    NotifyTable().OnClick(kCloseRequest, [this] { Close(); });
}

bool VMainDlg::OnInitDialog() {
    // The window has no title bar; the taskbar shows the product's name.
    if (auto name = skin::BkString::Instance().Get(kProductNameString))
        View()->setWindowTitle(QString::fromStdWString(*name));
    page_.Init(View(), kBrowserId, ReadClientRequest(WebpaneDataDir()), L"about:blank");
    page_.Show();
    return true;
}

void VMainDlg::Close() {
    // A page's dialog runs an event loop of its own: it ends first, or the window's would
    // wait for it (and for every further dialog the page opens).
    if (auto* browser = page_.Browser()) browser->EndDialogs();
    EndModal(0);
}

void VMainDlg::OnMinimize() {
    View()->showMinimized();
    malloc_trim(0);
}

bool VMainDlg::PaintShadow(skin::Dc& dc, const QRect& rect) {
    skin::CBkExpendImg shadow;
    shadow.SetAttribute("pos", "0,0,-0,-0", true);
    shadow.SetAttribute("skin", "img_shadow", true);
    for (const char* margin : {"margin_left", "margin_right", "margin_top", "margin_bottom"})
        shadow.SetAttribute(margin, "28", true);
    shadow.SendPlace({rect.x(), rect.y(), rect.width(), rect.height()});
    shadow.SendPaint(dc);
    return false;
}

}  // namespace viewer
