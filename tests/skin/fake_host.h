#pragma once
// A host that records what the elements ask of it and answers notifications as a test
// says, so element trees run without a window.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "skin/element/bk_host.h"

namespace skintest {

class FakeHost : public skin::IBkHost {
public:
    bool IsWindow() const override { return alive; }
    int ControlId() const override { return 1000; }
    skin::LRESULT Notify(int idFrom, skin::BkNotify& nm) override {
        if (answer) answer(nm);
        notes.push_back(nm);
        ids.push_back(idFrom);
        return 0;
    }
    skin::LRESULT NotifyParent(int idFrom, skin::BkNotify& nm) override {
        parentNotes.push_back(nm);
        parentIds.push_back(idFrom);
        return 0;
    }
    void SetCursor(int cursorId) override { cursor = cursorId; }
    void ShowRealWindow(int controlId, bool show) override { realShown[controlId] = show; }
    bool IsRealWindowVisible(int controlId) const override {
        auto it = realShown.find(controlId);
        return it != realShown.end() && it->second;
    }
    void MoveRealWindow(int controlId, const skin::Rect& rect) override { realRect[controlId] = rect; }
    void InvalidateRealWindow(int controlId) override { ++realInvalidated[controlId]; }
    void UpdateRealWindow(int controlId) override { ++realUpdated[controlId]; }
    void SetElementTip(skin::BkElementHandle element, const std::wstring& tip) override { tips[element] = tip; }
    void ClearElementTip(skin::BkElementHandle element) override { tips.erase(element); }
    void RedrawElement(skin::BkElementHandle element) override { redrawn.push_back(element); }
    bool OpenHref(const std::wstring& href) override {
        opened.push_back(href);
        return true;
    }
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
    std::map<skin::BkElementHandle, std::wstring> tips;
    std::vector<skin::BkElementHandle> redrawn;
    std::vector<std::wstring> opened;
    std::vector<std::function<void()>> posted;
    int cursor = 0;
};

}  // namespace skintest
