/*
 * Lets a test run an element tree and then read what it asked for. FakeHost keeps the requests in
 * public members, while HostMouse turns pointer positions into hover and pressed bits and mouse
 * messages for the elements under a root. The two do not know each other: the tree links them,
 * since its elements notify the attached host about what the mouse did to them. HostMouse
 * remembers handles, not pointers, and looks them up again before use, so an element deleted in
 * between is skipped.
 */
#pragma once
// A host that records what the elements ask of it and answers notifications as a test
// says, so element trees run without a window.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "skin/element/bk_handle_map.h"
#include "skin/element/bk_host.h"
#include "skin/element/bk_window.h"

namespace skintest {

class FakeHost : public skin::IBkHost {
public:
    // Setting alive to false plays a host whose window is gone.
    bool IsWindow() const override { return alive; }
    int ControlId() const override { return 1000; }
    skin::LRESULT Notify(int idFrom, skin::BkNotify& nm) override {
        // Runs before the copy is stored, so the recorded notification includes what the test
        // changed in it; the element sees the change too, as nm is its own object.
        if (answer) answer(nm);
        notes.push_back(nm);
        // Grows in step with notes: ids[i] is the id passed along with notes[i].
        ids.push_back(idFrom);
        return 0;
    }
    // Recorded apart from Notify, and `answer` is not consulted.
    skin::LRESULT NotifyParent(int idFrom, skin::BkNotify& nm) override {
        parentNotes.push_back(nm);
        parentIds.push_back(idFrom);
        return 0;
    }
    void SetCursor(int cursorId) override { cursor = cursorId; }
    void ShowRealWindow(int controlId, bool show) override { realShown[controlId] = show; }
    bool IsRealWindowVisible(int controlId) const override {
        // An id that was never shown or hidden counts as not visible; find() leaves the map as it
        // is.
        auto it = realShown.find(controlId);
        return it != realShown.end() && it->second;
    }
    void MoveRealWindow(int controlId, const skin::Rect& rect) override { realRect[controlId] = rect; }
    void InvalidateRealWindow(int controlId) override { ++realInvalidated[controlId]; }
    void UpdateRealWindow(int controlId) override { ++realUpdated[controlId]; }
    void DestroyRealWindow(int controlId) override { realDestroyed.push_back(controlId); }
    void SetElementTip(skin::BkElementHandle element, const std::wstring& tip) override { tips[element] = tip; }
    void ClearElementTip(skin::BkElementHandle element) override { tips.erase(element); }
    void RedrawElement(skin::BkElementHandle element) override { redrawn.push_back(element); }
    bool OpenHref(const std::wstring& href) override {
        opened.push_back(href);
        return true;
    }
    // The work is stored, not run; a test has to call the entries of `posted` itself.
    void PostToUi(std::function<void()> work) override { posted.push_back(std::move(work)); }

    // Notifications of one code, in order.
    std::vector<skin::BkNotify> Notes(int code) const {
        std::vector<skin::BkNotify> out;
        for (const auto& n : notes)
            if (n.code == code) out.push_back(n);
        return out;
    }
    // The rectangles the elements asked to repaint, in order.
    std::vector<skin::Rect> Repaints() const {
        std::vector<skin::Rect> out;
        for (const auto& n : notes)
            if (n.code == skin::BkNotifyInvalidateRect) out.push_back(n.rect);
        return out;
    }
    // Empties the notification lists alone; tips, cursor and the real-window records stay.
    void Clear() {
        notes.clear();
        ids.clear();
        parentNotes.clear();
        parentIds.clear();
    }

    bool alive = true;
    // Sees (and may answer, through `cancel`) each notification before it is recorded.
    std::function<void(skin::BkNotify&)> answer;
    std::vector<skin::BkNotify> notes;
    std::vector<int> ids;
    std::vector<skin::BkNotify> parentNotes;
    std::vector<int> parentIds;
    std::map<int, bool> realShown;
    std::map<int, skin::Rect> realRect;
    std::map<int, int> realInvalidated;
    std::map<int, int> realUpdated;
    std::vector<int> realDestroyed;
    std::map<skin::BkElementHandle, std::wstring> tips;
    std::vector<skin::BkElementHandle> redrawn;
    std::vector<std::wstring> opened;
    std::vector<std::function<void()>> posted;
    int cursor = 0;
};

// Drives an element tree's mouse as the host window does: hit testing, the hover and
// pressed states, and which element gets which message.
class HostMouse {
public:
    explicit HostMouse(skin::CBkWindow& root) : root_(root) {}

    // The element hit gets its move first; then the old one loses hover and gets its leave, and
    // last the new one gains hover. A disabled element gets neither move nor hover bit but is
    // still remembered as hover_.
    void Move(int x, int y) {
        skin::BkElementHandle hit = root_.ElementAtPoint(x, y, 0);
        if (skin::CBkWindow* e = Lookup(hit); e && !e->IsDisabledDeep())
            e->SendElementMessage(skin::WM_MOUSEMOVE, 0, skin::MakePointParam(x, y));
        if (hit == hover_) return;
        if (skin::CBkWindow* old = Lookup(hover_)) {
            old->ChangeState(0, skin::BkStateHover);
            old->SendElementMessage(skin::WM_MOUSELEAVE);
        }
        // Looked up afresh, since the messages sent above may have deleted the element.
        if (skin::CBkWindow* e = Lookup(hit); e && !e->IsDisabledDeep()) e->ChangeState(skin::BkStateHover, 0);
        hover_ = hit;
    }
    void Press(int x, int y) {
        // Moving first makes hover_ match the point, so a press needs no earlier Move.
        Move(x, y);
        skin::CBkWindow* e = Lookup(hover_);
        if (!e || e->IsDisabledDeep()) return;
        pushed_ = hover_;
        e->ChangeState(skin::BkStatePushDown, 0);
        e->SendElementMessage(skin::WM_LBUTTONDOWN, 0, skin::MakePointParam(x, y));
    }
    void Release(int x, int y) {
        Move(x, y);
        if (skin::CBkWindow* e = Lookup(pushed_)) {
            e->ChangeState(0, skin::BkStatePushDown);
            // Pressed on one element and released over another: the first loses its pushed bit,
            // and neither gets a button-up.
            if (pushed_ == hover_) e->SendElementMessage(skin::WM_LBUTTONUP, 0, skin::MakePointParam(x, y));
        }
        pushed_ = 0;
    }
    void Click(int x, int y) {
        Press(x, y);
        Release(x, y);
    }
    // pushed_ is kept, so a Release after leaving still clears the pushed bit.
    void Leave() {
        if (skin::CBkWindow* e = Lookup(hover_)) {
            e->ChangeState(0, skin::BkStateHover);
            e->SendElementMessage(skin::WM_MOUSELEAVE);
        }
        hover_ = 0;
    }

private:
    static skin::CBkWindow* Lookup(skin::BkElementHandle h) {
        // Handle 0 means no element.
        return h ? skin::BkHandleMap::Instance().Lookup(h) : nullptr;
    }
    skin::CBkWindow& root_;
    skin::BkElementHandle hover_ = 0;
    skin::BkElementHandle pushed_ = 0;
};

}  // namespace skintest
