#pragma once
// Widgets that describe themselves to assistive technology, found again by address. A
// factory sees every QObject of the process, and objects of other libraries (the web
// engine's, built without run-time type information) cannot be asked their type with
// dynamic_cast: whoever installs a factory registers its widgets here instead. Used on the
// window thread only.
#include <QObject>

#include <unordered_map>

namespace skin {

template <class Widget>
class BkAccessibleOwners {
public:
    static void Add(Widget* widget) { Map()[static_cast<QObject*>(widget)] = widget; }
    static void Remove(Widget* widget) { Map().erase(static_cast<QObject*>(widget)); }
    static Widget* Find(QObject* object) {
        auto it = Map().find(object);
        return it == Map().end() ? nullptr : it->second;
    }

private:
    static std::unordered_map<const QObject*, Widget*>& Map() {
        static std::unordered_map<const QObject*, Widget*> widgets;
        return widgets;
    }
};

}  // namespace skin
