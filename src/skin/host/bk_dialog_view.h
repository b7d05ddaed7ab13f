#pragma once
// CBkDialogView: the host window of the skin. One widget carries a layer's three element
// trees (header, body, footer): it lays them out, renders them into one back buffer and
// turns Qt's input into element messages and notifications. It is a frameless top-level
// window (the dialogs, the viewer) or a child widget; BkHostOptions carries the few
// differences of the viewer's host. Notifications go to the IBkNotifySink (the dialog).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QWidget>

#include "skin/element/bk_host.h"
#include "skin/element/bk_panel.h"
#include "skin/host/bk_host_options.h"
#include "skin/host/bk_layer.h"

namespace skin {

class Dc;

// Where a host sends its notifications (the dialog class).
class IBkNotifySink {
public:
    virtual ~IBkNotifySink() = default;
    virtual LRESULT OnBkNotify(BkNotify& nm) = 0;
};

// What a dialog may add to the painting: its own border line, and a last pass over the
// finished back buffer (the viewer draws its rounded glass edge there).
class IBkPaintHook {
public:
    virtual ~IBkPaintHook() = default;
    // Draws the border; false leaves it to the default line.
    virtual bool DrawFrameBorder(Dc& dc, const Rect& client) = 0;
    virtual void AfterPaint(QImage& buffer) = 0;
};

class CBkDialogView : public QWidget, public IBkHost {
public:
    using base = QWidget;

    explicit CBkDialogView(const BkHostOptions& options = BkHostOptions::Dialog(), QWidget* parent = nullptr);
    ~CBkDialogView() override;

    // --- the layer ----------------------------------------------------------------------
    // Replaces the three trees by those of a layer (UTF-8 XML); false when it does not
    // parse or its root is not "layer".
    bool LoadLayer(const std::string& xml);
    bool LoadLayerResource(int resourceId);
    const BkLayer& Layer() const { return layer_; }
    // Kinds the built-in factory does not know; set before loading.
    void SetControlCreator(IBkControlCreator* creator) { creator_ = creator; }
    void SetNotifySink(IBkNotifySink* sink) { sink_ = sink; }
    void SetPaintHook(IBkPaintHook* hook) { paintHook_ = hook; }
    const BkHostOptions& Options() const { return options_; }

    // Applies the layer's window kind and size limits to this widget: flags, title, min,
    // held and maximum sizes. A top-level host calls it once before it is first shown.
    void ApplyLayerToWindow();
    // The first layout and show pass of the trees (real windows follow their elements).
    void ShowTrees();

    // --- elements -----------------------------------------------------------------------
    CBkDialog& Header() { return *header_; }
    CBkDialog& Body() { return *body_; }
    CBkDialog& Footer() { return *footer_; }
    // Header first, then body, then footer.
    CBkWindow* FindElement(int id);
    // Header, body, footer: the first element hit at a client point (0 = none).
    BkElementHandle HitTest(QPoint pt);
    bool SetItemCheck(int id, bool checked);
    bool GetItemCheck(int id);
    bool EnableItem(int id, bool enable);
    bool SetItemVisible(int id, bool visible);
    bool SetItemText(int id, const std::wstring& text);
    bool SetItemAttribute(int id, const std::string& name, const std::string& value);
    void RedrawElement(CBkWindow* element);
    void RedrawRect(const Rect& rect);
    BkElementHandle HoverHandle() const { return hover_; }
    BkElementHandle PushedHandle() const { return pushed_; }

    // --- keyboard -----------------------------------------------------------------------
    // The element that has the keyboard while this window has the focus (0 = none).
    BkElementHandle FocusHandle() const { return focus_; }
    // The controls and real-window elements Tab visits, in order.
    std::vector<CBkWindow*> KeyboardStops();
    // Gives the keyboard to a stop: to the element, or to the real window of a "realwnd".
    void FocusStop(CBkWindow* stop, Qt::FocusReason reason);
    // Works an element as a click does (the press action of assistive technology).
    void ActivateElement(BkElementHandle handle);

    // Real child windows are child widgets found by their control id.
    static void SetControlId(QWidget* widget, int controlId);
    QWidget* RealWindow(int controlId) const;

    // --- look ---------------------------------------------------------------------------
    void SetDrawBorder(bool on) { drawBorder_ = on; }
    // Cuts the window's corners to the border line (the dialogs' frames).
    void SetRoundFrame(bool on) { roundFrame_ = on; }
    // The rendered client area (brought up to date first).
    QImage Render();

    // --- IBkHost ------------------------------------------------------------------------
    bool IsWindow() const override { return !destroying_; }
    int ControlId() const override { return options_.senderId; }
    LRESULT Notify(int idFrom, BkNotify& record) override;
    LRESULT NotifyParent(int idFrom, BkNotify& record) override;
    void SetCursor(int cursorId) override;
    void ShowRealWindow(int controlId, bool show) override;
    bool IsRealWindowVisible(int controlId) const override;
    void MoveRealWindow(int controlId, const Rect& rect) override;
    void InvalidateRealWindow(int controlId) override;
    void UpdateRealWindow(int controlId) override;
    void DestroyRealWindow(int controlId) override;
    void SetElementTip(BkElementHandle element, const std::wstring& tip) override;
    void ClearElementTip(BkElementHandle element) override;
    void RedrawElement(BkElementHandle element) override { RedrawElement(Lookup(element)); }
    bool OpenHref(const std::wstring& href) override { return OpenLink(href); }
    void PostToUi(std::function<void()> work) override;

    // Sends a host notification (click, hover …) about an element to the sink.
    LRESULT NotifyElement(int code, const CBkWindow* element);
    // Opens a link with the system's handler (http, https and mailto only).
    static bool OpenLink(const std::wstring& href);
    // The tip shown over an element: one the element's code set, else its "tip".
    std::wstring TipFor(const CBkWindow* element) const;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool focusNextPrevChild(bool next) override;

private:
    void ResetTrees();
    bool LoadTree(CBkDialog& tree, pugi::xml_node xml);
    void LayoutTrees();
    void PaintBuffer();
    CBkWindow* Lookup(BkElementHandle handle) const;
    // Element state changes that show: redraw when the element says its look depends on them.
    void ChangeLook(CBkWindow* element, uint32_t add, uint32_t remove);
    void SetHover(CBkWindow* element);
    // The header acts as the caption for this press.
    bool IsCaptionPress(QPoint pt, CBkWindow* element, bool dblClick) const;
    void StartMove();
    bool IsSecondPress(const QMouseEvent* e);
    void DoubleClick(QPoint pt);
    int ResizeEdgesAt(QPoint pt) const;
    void UpdateTip(CBkWindow* element);
    void ClickButton(int elementId);
    // What a completed click on an element does: its link opens, or the dialog hears of it.
    void ReportClick(CBkWindow* element);
    void SetFocusElement(BkElementHandle handle, bool ring);
    // Space and Enter on the focused element, the arrows on a focused tab strip; answers
    // whether the key was used.
    bool KeyForFocusElement(QKeyEvent* e);
    void ClickByKey(CBkWindow* element);
    void PaintFocusRing(Dc& dc);
    void CenterOnScreen();

    BkHostOptions options_;
    BkLayer layer_;
    std::unique_ptr<CBkDialog> header_;
    std::unique_ptr<CBkDialog> body_;
    std::unique_ptr<CBkDialog> footer_;
    IBkControlCreator* creator_ = nullptr;
    IBkNotifySink* sink_ = nullptr;
    IBkPaintHook* paintHook_ = nullptr;

    BkElementHandle hover_ = 0;
    BkElementHandle pushed_ = 0;
    BkElementHandle rightPushed_ = 0;
    BkElementHandle focus_ = 0;
    // The ring shows once the keyboard is used, not after a click.
    bool focusRing_ = false;
    // A move by the header that no window manager carries out: the cursor's offset from
    // the window's top-left while the button is held.
    bool manualMove_ = false;
    QPoint moveOffset_;
    // The caption is pressed: the move starts with the first motion. Started at the press,
    // the window manager would own the button from then on and a double click on the
    // caption would never arrive; the first motion is a pixel or two, the lag no more.
    bool captionPressed_ = false;
    // The last left press, to tell the second press of a double click.
    quint64 lastPressTime_ = 0;
    QPoint lastPressGlobal_;

    std::map<BkElementHandle, std::wstring> tips_;
    QImage buffer_;
    QRegion clip_;
    bool hasClip_ = false;
    bool dirty_ = true;
    bool resetClip_ = true;
    bool drawBorder_ = true;
    bool roundFrame_ = false;
    bool destroying_ = false;
};

}  // namespace skin
