#pragma once
// BkNotifyTable: a dialog's element-notification table — rows of (code, element id) and
// the handler for them, matched in the order they were added. The first matching row
// handles the notification; when none matches it falls through to the dialog's default.
#include <functional>
#include <vector>

#include "skin/element/bk_types.h"

namespace skin {

class BkNotifyTable {
public:
    using Handler = std::function<void(const BkNotify&)>;

    void On(int code, int elementId, Handler handler) { rows_.push_back({code, elementId, std::move(handler)}); }
    // A command row: the handler takes no arguments.
    void OnCommand(int code, int elementId, std::function<void()> handler) {
        On(code, elementId, [h = std::move(handler)](const BkNotify&) { h(); });
    }
    void OnClick(int elementId, std::function<void()> handler) {
        OnCommand(BkNotifyClick, elementId, std::move(handler));
    }

    // Runs the first matching row; false when no row matches.
    bool Dispatch(const BkNotify& nm) const {
        for (const Row& row : rows_) {
            if (row.code == nm.code && row.elementId == nm.elementId) {
                // A copy: the handler may run a nested dialog that changes this table.
                Handler h = row.handler;
                h(nm);
                return true;
            }
        }
        return false;
    }

private:
    struct Row {
        int code;
        int elementId;
        Handler handler;
    };
    std::vector<Row> rows_;
};

}  // namespace skin
