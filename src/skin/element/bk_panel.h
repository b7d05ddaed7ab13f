#pragma once
// CBkContainerWnd: an element with children. CBkPanel owns the children and implements
// loading, layout, hit testing, painting and the show/hide walk over them.
#include <memory>
#include <vector>

#include "skin/element/bk_control_creator.h"
#include "skin/element/bk_window.h"

namespace skin {

class CBkContainerWnd : public CBkWindow {
public:
    bool HasChildren() const override { return true; }
    virtual CBkWindow* FindById(int) { return nullptr; }
    virtual void PlaceAllChildren() {}
    virtual void PlaceChild(CBkWindow*) {}
    virtual bool LoadChildElements(pugi::xml_node) { return false; }
};

class CBkPanel : public CBkContainerWnd {
public:
    ~CBkPanel() override;

    bool LoadFromXml(pugi::xml_node xml) override;
    AttrResult SetAttribute(const std::string& name, const std::string& value, bool loading) override;
    void AttachHost(IBkHost* host) override;
    BkElementHandle ElementAtPoint(int x, int y, int flag) override;
    bool PaintIfDirty(Dc& dc, const QRegion* region) override;
    void OnHostNotice(int code, WPARAM wp, LPARAM lp) override;
    void ShowWalk(bool show, bool visible) override;

    CBkWindow* FindById(int id) override;
    void PlaceAllChildren() override;
    void PlaceChild(CBkWindow* child) override;
    bool LoadChildElements(pugi::xml_node first) override;

    const std::vector<std::unique_ptr<CBkWindow>>& Children() const { return children_; }
    void SetControlCreator(IBkControlCreator* creator) { creator_ = creator; }
    IBkControlCreator* ControlCreator() const { return creator_; }
    bool OnlyDrawChild() const { return onlyDrawChild_ != 0; }
    void SetOnlyDrawChild(bool on) { onlyDrawChild_ = on ? 1 : 0; }

    // Walks the children showing or hiding the host's real windows below this container.
    void WalkRealWindows(bool show);

protected:
    void OnDestroy() override;
    void OnShowWindow(bool show) override;
    void OnWindowPosChanged(const WindowPos& pos) override;
    // The factory, then the control creator; null when neither knows the tag.
    std::unique_ptr<CBkWindow> CreateChild(const char* tag);

private:
    void DestroyChildren();

    std::vector<std::unique_ptr<CBkWindow>> children_;
    int onlyDrawChild_ = 0;
    IBkControlCreator* creator_ = nullptr;
};

// "dlg": the container used everywhere, also for the host window's three root trees.
class CBkDialog : public CBkPanel {
public:
    const char* ElementName() const override { return "dlg"; }
};

}  // namespace skin
