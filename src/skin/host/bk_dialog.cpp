/*
 * Takes a dialog from layer text to result code. The layer is checked and kept as text, and each
 * showing builds a new view from it, sizes it, gives it a shadow and runs OnInitDialog. RunModal
 * then waits in a nested event loop that EndModal or the view's destruction ends, and deletes the
 * view. Handlers may destroy the view at several points, so view_ is a QPointer and is tested
 * again after they have run.
 */
#include "skin/host/bk_dialog.h"

#include <QApplication>
#include <QEventLoop>
#include <QScreen>
#include <QWindow>

#include "skin/element/bk_xml.h"
#include "skin/host/bk_shadow_wnd.h"
#include "skin/resource/bk_resource_loader.h"

namespace skin {

CBkDialogImpl::CBkDialogImpl(int layerResourceId, const BkHostOptions& options)
    : layerId_(layerResourceId), options_(options) {}

CBkDialogImpl::~CBkDialogImpl() {
    shadow_.reset();
    delete view_.data();
}

// The text is kept once its root has been checked, so a rejected layer leaves the earlier one in
// place. A window that is already open reloads at once.
bool CBkDialogImpl::LoadLayer(const std::string& xml) {
    auto doc = ParseXmlDocument(xml);
    if (!RootNamed(doc.get(), "layer")) return false;
    layerXml_ = xml;
    if (view_) view_->LoadLayer(xml);
    return true;
}

bool CBkDialogImpl::LoadLayerResource(int resourceId) {
    if (resourceId == 0) return false;
    auto xml = BkResourceLoader::Instance().LoadResource(resourceId, "xml", true);
    return xml && LoadLayer(*xml);
}

CBkDialogView* CBkDialogImpl::Create(QWidget* owner, std::optional<QRect> rect) {
    if (!layerXml_ && !LoadLayerResource(layerId_)) return nullptr;
    shadow_.reset();
    delete view_.data();

    auto* view = new CBkDialogView(options_);
    // The creator must be set before LoadLayer, which hands it to the trees it builds.
    view->SetControlCreator(creator_);
    view->SetNotifySink(this);
    view->SetPaintHook(this);
    view->SetRoundFrame(roundFrame_);
    view->SetDrawBorder(drawBorder_);
    if (!view->LoadLayer(*layerXml_)) {
        delete view;
        return nullptr;
    }
    view_ = view;
    const BkLayer& layer = view->Layer();
    view->ApplyLayerToWindow();
    // Without a rect, r starts at 0 by 0, so minimums of 300 and 200 give a 300 by 200 window.
    QRect r = rect.value_or(QRect());
    if (r.width() < layer.minWidth) r.setWidth(layer.minWidth);
    if (r.height() < layer.minHeight) r.setHeight(layer.minHeight);
    if (rect) view->setGeometry(r);
    else if (!r.isEmpty()) view->resize(r.size());
    if (owner) {
        // The owner stays a separate window (a parent would be disabled along with it); the
        // window manager learns whose dialog this is.
        view->winId();
        if (QWindow* handle = view->windowHandle(); handle && owner->window()->windowHandle())
            handle->setTransientParent(owner->window()->windowHandle());
    }
    if (shadowEnabled_ && !layer.IsChild()) shadow_ = CShadowWnd::CreateFor(view, shadowSize_, shadowHook_);

    showOnModal_ = true;
    OnInitDialog();
    // OnInitDialog may have called DestroyWindow, which clears view_.
    if (!view_) return nullptr;
    view->ShowTrees();
    if (layer.width > 0 && layer.height > 0) view->resize(layer.width, layer.height);
    return view;
}

int CBkDialogImpl::RunModal(QWidget* owner, std::optional<QRect> rect) {
    if (!owner) owner = QApplication::activeWindow();
    // An owner that is already disabled is not remembered, so a nested dialog does not enable it
    // too early. The QPointer covers an owner destroyed during the loop.
    QPointer<QWidget> reenable = owner && owner->isEnabled() ? owner : nullptr;
    if (reenable) reenable->setEnabled(false);
    // Cleared before Create, so that an EndModal call from OnInitDialog is still seen below.
    exitModal_ = false;
    CBkDialogView* view = Create(owner, rect);
    if (!view) {
        if (reenable) reenable->setEnabled(true);
        return 0;
    }
    if (!rect) {
        const QRect around = owner ? owner->window()->frameGeometry()
                                   : (view->screen() ? view->screen()->availableGeometry() : QRect());
        if (!around.isEmpty()) view->move(around.center() - QPoint(view->width() / 2, view->height() / 2));
    }
    if (showOnModal_) {
        view->show();
        view->raise();
        view->activateWindow();
    }
    QEventLoop loop;
    QObject::connect(view, &QObject::destroyed, &loop, &QEventLoop::quit);
    QEventLoop* outer = loop_;
    loop_ = &loop;
    // EndModal may already have been called by OnInitDialog.
    if (!exitModal_) loop.exec(QEventLoop::DialogExec);
    loop_ = outer;
    exitModal_ = false;

    // Read before hiding, which would lose the activation. The owner is activated only if the
    // dialog was active, so focus is not taken from another window.
    const bool wasActive = view_ && view_->isActiveWindow();
    if (view_) view_->hide();
    if (reenable) {
        reenable->setEnabled(true);
        if (wasActive) reenable->activateWindow();
    }
    shadow_.reset();
    delete view_.data();
    return result_;
}

void CBkDialogImpl::EndModal(int result) {
    result_ = result;
    exitModal_ = true;
    if (loop_) loop_->quit();
}

// Deletion waits for the event loop because the caller may be one of the view's own handlers. In a
// modal showing, that deletion also ends the loop.
void CBkDialogImpl::DestroyWindow() {
    shadow_.reset();
    if (view_) {
        view_->hide();
        view_->deleteLater();
        view_ = nullptr;
    }
}

LRESULT CBkDialogImpl::OnBkNotify(BkNotify& nm) {
    if (nm.idFrom == options_.senderId && table_.Dispatch(nm)) return 0;
    return OnUnhandledNotify(nm);
}

}  // namespace skin
