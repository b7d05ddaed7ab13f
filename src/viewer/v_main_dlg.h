#pragma once
// VMainDlg: Webpane's window — the title strip with logo, minimise and close, and the page
// area below it. It ends with code 0 by its close button, the window manager's close or
// Alt+F4.
#include "skin/host/bk_dialog.h"
#include "skin/host/bk_shadow_wnd.h"
#include "skin/listwnd/bk_control_creator_ex.h"
#include "viewer/webpane_dlg.h"

namespace viewer {

class VMainDlg : public skin::CBkDialogImpl, public skin::IShadowPaintHook {
public:
    static constexpr int kLayerId = 101;
    static constexpr int kBrowserId = 2210;
    static constexpr int kShadowSize = 28;

    VMainDlg();

    bool PaintShadow(skin::Dc& dc, const QRect& rect) override;
    WebpaneDlg& Page() { return page_; }

protected:
    bool OnInitDialog() override;

private:
    void OnMinimize();
    void Close();

    skin::CBkControlCreator creator_;
    WebpaneDlg page_;
};

}  // namespace viewer
