/*
 * Presents the windowless controls of a dialog view to screen readers as children of the view's
 * window. Qt calls the installed factory for an object, which yields a host interface for a dialog
 * view; the host creates an interface per control on demand and caches its id. Control interfaces
 * hold a handle instead of a pointer and look the element up again for each query, so they can
 * outlive it. The factory must be installed before Qt first asks for a view's interface, or the
 * focus notifications find no host to work with.
 */
#include "skin/host/bk_accessible.h"

#include <map>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QPointer>

#include "skin/controls/bk_tab_ctrl.h"
#include "skin/element/bk_handle_map.h"
#include "skin/host/bk_accessible_owners.h"
#include "skin/host/bk_dialog_view.h"
#include "skin/host/bk_keyboard_stops.h"
#include "skin/host/bk_leaf_accessible.h"

namespace skin {

namespace {

// Elements with a name not listed here are announced as buttons.
QAccessible::Role RoleOf(const CBkWindow& e) {
    if (e.IsElementName("link")) return QAccessible::Link;
    if (e.IsElementName("check")) return QAccessible::CheckBox;
    if (e.IsElementName("radio") || e.IsElementName("customradio")) return QAccessible::RadioButton;
    if (e.IsElementName("tabctrl")) return QAccessible::PageTabList;
    return QAccessible::Button;
}

// One windowless control of a host. It names its element by handle: a handle is never
// reused, so an interface whose element is gone is plainly invalid.
class BkElementAccessible : public BkLeafAccessible {
public:
    BkElementAccessible(CBkDialogView* view, BkElementHandle handle)
        : BkLeafAccessible(view), view_(view), handle_(handle) {}

    // Null once the view is destroyed, which clears the QPointer, or once the handle no longer
    // resolves. Callers must test the result on every use and not keep the pointer.
    CBkWindow* Element() const { return view_ ? BkHandleMap::Instance().Lookup(handle_) : nullptr; }

    bool isValid() const override { return Element() != nullptr; }
    QAccessible::Role role() const override {
        const CBkWindow* e = Element();
        return e ? RoleOf(*e) : QAccessible::NoRole;
    }

    QString text(QAccessible::Text t) const override {
        const CBkWindow* e = Element();
        if (!e) return {};
        const std::wstring tip = view_->TipFor(e);
        switch (t) {
            case QAccessible::Name: {
                // The text on the control; a picture button is named by its tip.
                std::wstring name = e->InnerText();
                // A tab control is named by the title of its current page. The index is checked at
                // both ends because it can be negative or beyond the page count.
                if (auto* tabs = dynamic_cast<const CBkTabCtrl*>(e); tabs && tabs->CurrentPage() >= 0 &&
                                                                    static_cast<size_t>(tabs->CurrentPage()) < tabs->PageCount())
                    name = tabs->Page(static_cast<size_t>(tabs->CurrentPage()))->Title();
                // The tip is the first substitute for a missing name, and the link target the last
                // resort.
                if (name.empty()) name = tip;
                if (name.empty()) name = e->Href();
                return QString::fromStdWString(name).trimmed();
            }
            case QAccessible::Description:
                // A tip that equals the control's own text is withheld, so a screen reader does
                // not read the same words twice.
                return tip != e->InnerText() ? QString::fromStdWString(tip) : QString();
            case QAccessible::Value:
                return e->IsElementName("link") ? QString::fromStdWString(e->Href()) : QString();
            default:
                return {};
        }
    }

    QRect rect() const override {
        const CBkWindow* e = Element();
        if (!e) return {};
        const QRect r = e->GetRect().ToQRect();
        // Accessibility clients expect screen coordinates, while the element's rectangle is
        // relative to the view.
        return QRect(view_->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::State state() const override {
        QAccessible::State s;
        const CBkWindow* e = Element();
        if (!e) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        s.disabled = e->IsDisabledDeep();
        s.invisible = !e->IsShownDeep();
        // The view remembers a focused element even while another window has the keyboard, so both
        // conditions are needed.
        s.focused = view_->hasFocus() && view_->FocusHandle() == handle_;
        s.pressed = (e->State() & BkStatePushDown) != 0;
        s.hotTracked = (e->State() & BkStateHover) != 0;
        if (e->IsElementName("check") || e->IsElementName("radio") || e->IsElementName("customradio")) {
            s.checkable = true;
            s.checked = (e->State() & BkStateChecked) != 0;
        }
        if (e->IsElementName("link")) s.linked = true;
        return s;
    }

    // --- actions: a press, as Space does it
    QStringList actionNames() const override {
        const CBkWindow* e = Element();
        if (!e || e->IsDisabledDeep() || e->IsElementName("tabctrl")) return {};
        return {e->IsElementName("check") ? toggleAction() : pressAction()};
    }
    void doAction(const QString& name) override {
        // Press and toggle are interchangeable here, so a client that sends a press to a check box
        // still activates it. Asking for the action names again refuses controls that became
        // disabled or vanished since the client listed them.
        if ((name == pressAction() || name == toggleAction()) && !actionNames().isEmpty())
            view_->ActivateElement(handle_);
    }

private:
    QPointer<CBkDialogView> view_;
    BkElementHandle handle_;
};

// The host window: its controls first, in Tab order, then its real child windows.
class BkHostAccessible : public QAccessibleWidget {
public:
    explicit BkHostAccessible(CBkDialogView* view) : QAccessibleWidget(view, QAccessible::Dialog) {}
    ~BkHostAccessible() override {
        // Registered interfaces belong to Qt's accessibility cache and would stay there after the
        // window; deleting by id frees each one and removes its entry.
        for (const auto& [handle, id] : ids_) QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return View()->windowTitle();
        return QAccessibleWidget::text(t);
    }
    QAccessibleInterface* ControlInterface(BkElementHandle handle) const { return Interface(handle); }
    // The controls occupy the first indexes and the child windows follow. child, indexOfChild and
    // this count must keep to the same order.
    int childCount() const override { return static_cast<int>(Controls().size()) + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override {
        const std::vector<CBkWindow*> controls = Controls();
        if (index < 0) return nullptr;
        if (index < static_cast<int>(controls.size())) return Interface(controls[static_cast<size_t>(index)]->Handle());
        // With 3 controls, index 3 is the first child window, so the base class is asked for its
        // child 0.
        return QAccessibleWidget::child(index - static_cast<int>(controls.size()));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const std::vector<CBkWindow*> controls = Controls();
        for (size_t i = 0; i < controls.size(); ++i) {
            // The map is searched without creating anything: an interface that was never made
            // cannot be the one passed in.
            auto it = ids_.find(controls[i]->Handle());
            if (it != ids_.end() && QAccessible::accessibleInterface(it->second) == child) return static_cast<int>(i);
        }
        const int widget = QAccessibleWidget::indexOfChild(child);
        // The base class's -1 has to stay -1; adding the number of controls would turn it into a
        // valid-looking index.
        return widget < 0 ? -1 : widget + static_cast<int>(controls.size());
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = View()->mapFromGlobal(QPoint(x, y));
        // Controls are tried before child windows, and where they overlap the first in Tab order
        // wins. The base class gets the original screen coordinates, not the local ones.
        for (CBkWindow* e : Controls())
            if (e->GetRect().Contains(local.x(), local.y())) return Interface(e->Handle());
        return QAccessibleWidget::childAt(x, y);
    }

private:
    // The cast holds because the constructor accepts nothing but a CBkDialogView.
    CBkDialogView* View() const { return static_cast<CBkDialogView*>(widget()); }
    std::vector<CBkWindow*> Controls() const {
        std::vector<CBkWindow*> controls = View()->KeyboardStops();
        // Elements backed by a real window are left out because the base class reports child
        // windows itself; keeping them would list them twice.
        std::erase_if(controls, [](CBkWindow* e) { return IsRealWindowElement(*e); });
        return controls;
    }
    // One interface per element for as long as the window lives, so that a screen reader
    // sees the same object each time it asks.
    QAccessibleInterface* Interface(BkElementHandle handle) const {
        auto it = ids_.find(handle);
        if (it != ids_.end()) return QAccessible::accessibleInterface(it->second);
        QAccessibleInterface* made = new BkElementAccessible(View(), handle);
        // Registration hands the object to Qt's cache, and just the id is kept here. An entry for
        // a vanished element stays until the host is destroyed, which does no harm since its
        // handle is not given out again.
        ids_[handle] = QAccessible::registerAccessibleInterface(made);
        return made;
    }

    // Mutable because the const query methods create interfaces on first use.
    mutable std::map<BkElementHandle, QAccessible::Id> ids_;
};

// Returning null for other objects lets Qt go on to its remaining factories.
QAccessibleInterface* HostFactory(const QString&, QObject* object) {
    CBkDialogView* view = BkAccessibleOwners<CBkDialogView>::Find(object);
    return view ? new BkHostAccessible(view) : nullptr;
}

}  // namespace

void NotifyAccessibleFocus(CBkDialogView* view, BkElementHandle handle) {
    // With no assistive client listening, this avoids building interfaces that nobody would read.
    // A zero handle means that no element has the focus.
    if (!QAccessible::isActive() || !handle) return;
    auto* host = dynamic_cast<BkHostAccessible*>(QAccessible::queryAccessibleInterface(view));
    if (!host) return;
    // The event names the control's interface rather than the window's, so the reader announces
    // the control. The interface is created now if nobody has asked for it yet.
    QAccessibleEvent event(host->ControlInterface(handle), QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void InstallBkAccessibility() {
    // The static initializer runs once, so repeated calls do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(HostFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace skin
