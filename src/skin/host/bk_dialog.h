#pragma once
// CBkDialogImpl: the base of every skinned dialog. A dialog class names its layer resource,
// fills its notification table in its constructor, and is shown modally (RunModal, ended
// by EndModal) or modelessly (Create). Its window is a CBkDialogView, made anew for every
// showing; a close request from the window manager or Alt+F4 arrives as a click on id 2.
#include <memory>
#include <optional>
#include <string>

#include <QPointer>
#include <QRect>

#include "skin/host/bk_dialog_view.h"
#include "skin/host/bk_notify_table.h"

class QEventLoop;
class QWidget;

namespace skin {

class CShadowWnd;
class IShadowPaintHook;

class CBkDialogImpl : public IBkNotifySink, public IBkPaintHook {
public:
    explicit CBkDialogImpl(int layerResourceId, const BkHostOptions& options = BkHostOptions::Dialog());
    ~CBkDialogImpl() override;
    CBkDialogImpl(const CBkDialogImpl&) = delete;
    CBkDialogImpl& operator=(const CBkDialogImpl&) = delete;

    // A layer given as text is used in place of the resource (by this and later showings).
    bool LoadLayer(const std::string& xml);
    bool LoadLayerResource(int resourceId);

    // Makes the window (hidden) and runs OnInitDialog; null when the layer cannot be loaded.
    CBkDialogView* Create(QWidget* owner = nullptr, std::optional<QRect> rect = std::nullopt);
    // Shows the window modally and answers the code EndModal gave (0 when it could not be made).
    // The owner (else the active window) is disabled meanwhile, unless it already was.
    int RunModal(QWidget* owner = nullptr, std::optional<QRect> rect = std::nullopt);
    void EndModal(int result);
    // Closes a modeless window (safe inside one of its own handlers).
    void DestroyWindow();

    CBkDialogView* View() const { return view_; }
    int LayerId() const { return layerId_; }

    void SetShowOnModal(bool show) { showOnModal_ = show; }
    void SetShadowEnabled(bool on) { shadowEnabled_ = on; }
    // The shadow's width in pixels and who paints it (the skin "dlg_shadow" by default).
    void SetShadowSize(int pixels) { shadowSize_ = pixels; }
    void SetShadowPaintHook(IShadowPaintHook* hook) { shadowHook_ = hook; }
    // The thin border line along the window's edge (on by default).
    void SetDrawBorder(bool on) { drawBorder_ = on; }
    // The corner-cut frame (on for the dialogs).
    void SetRoundFrame(bool on) { roundFrame_ = on; }
    void SetControlCreator(IBkControlCreator* creator) { creator_ = creator; }

    LRESULT OnBkNotify(BkNotify& nm) override;
    // Painting hooks: by default the standard border and nothing afterwards.
    bool DrawFrameBorder(Dc&, const Rect&) override { return false; }
    void AfterPaint(QImage&) override {}

protected:
    // After the window and its trees exist, before it is shown. Answers nonzero.
    virtual bool OnInitDialog() { return true; }
    // A notification that no row of the table takes.
    virtual LRESULT OnUnhandledNotify(BkNotify&) { return 0; }

    BkNotifyTable& NotifyTable() { return table_; }

private:
    int layerId_;
    BkHostOptions options_;
    std::optional<std::string> layerXml_;
    QPointer<CBkDialogView> view_;
    std::unique_ptr<CShadowWnd> shadow_;
    BkNotifyTable table_;
    IBkControlCreator* creator_ = nullptr;
    QEventLoop* loop_ = nullptr;
    bool showOnModal_ = true;
    bool shadowEnabled_ = true;
    int shadowSize_ = 4;
    IShadowPaintHook* shadowHook_ = nullptr;
    bool drawBorder_ = true;
    bool roundFrame_ = true;
    bool exitModal_ = false;
    int result_ = 0;
};

}  // namespace skin
