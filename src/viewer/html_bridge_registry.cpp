/*
 * Keeps named handlers under numeric dispatch ids and runs them with the arguments of a script
 * call. A caller turns the name into an id with GetIdOfName and passes that id to Invoke, which
 * takes the raw or the strings path by the handler the entry holds. The name map and the entry
 * list change together under one mutex, so a name in the map has its entry in the list.
 */
#include "viewer/html_bridge_registry.h"

#include <algorithm>

#include "platform/text.h"

namespace viewer {

CHtmlBridgeRegistry& CHtmlBridgeRegistry::Instance() {
    static CHtmlBridgeRegistry registry;
    return registry;
}

// Ids only count up, so one freed by Unregister is not handed to a later name: the first name gets
// 0x100000, the second 0x100001. A refused name uses up no id.
int32_t CHtmlBridgeRegistry::Add(const std::wstring& name, Entry entry) {
    std::lock_guard<std::mutex> guard(lock_);
    if (name.empty() || names_.count(name)) return 0;
    entry.id = nextId_++;
    names_[name] = entry.id;
    entries_.push_back(std::move(entry));
    return entries_.back().id;
}

int32_t CHtmlBridgeRegistry::RegisterStrings(const std::wstring& name, BridgeStringsHandler handler, uint32_t user) {
    if (!handler) return 0;
    return Add(name, {0, std::move(handler), nullptr, user});
}

int32_t CHtmlBridgeRegistry::RegisterRaw(const std::wstring& name, BridgeRawHandler handler, uint32_t user) {
    if (!handler) return 0;
    return Add(name, {0, nullptr, std::move(handler), user});
}

void CHtmlBridgeRegistry::Unregister(const std::wstring& name) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = names_.find(name);
    if (it == names_.end()) return;
    const int32_t id = it->second;
    names_.erase(it);
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; }),
                   entries_.end());
}

int32_t CHtmlBridgeRegistry::GetIdOfName(const std::wstring& name) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = names_.find(name);
    return it == names_.end() ? 0 : it->second;
}

BridgeCallResult CHtmlBridgeRegistry::Invoke(int32_t dispatchId, const std::vector<std::wstring>& args,
                                             const std::string& argsJson) const {
    BridgeCallResult result;
    // A name that is not registered arrives here as id 0 and ends as Ok with neither text nor
    // JSON.
    if (dispatchId < kFirstDispatchId) return result;
    Entry entry;
    {
        // The handler runs unlocked: it may register or call further names.
        std::lock_guard<std::mutex> guard(lock_);
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == dispatchId; });
        if (it == entries_.end()) return result;
        // The copy keeps the handler alive while it runs, even if its own entry is unregistered or
        // the vector grows meanwhile.
        entry = *it;
    }
    if (entry.raw) {
        std::string json = entry.raw(argsJson, entry.user);
        if (!json.empty()) result.json = std::move(json);
        return result;
    }
    if (args.size() > kMaxStringArgs) {
        result.status = BridgeCallStatus::InvalidArgument;
        return result;
    }
    std::vector<std::string> narrow;
    narrow.reserve(args.size());
    for (const auto& a : args) narrow.push_back(platform::WideToAnsi(a));
    // The pointers are taken only once the list of strings is complete, because they point into
    // its elements. The closing null is not part of argc: two arguments give argc 2 and a null
    // argv[2].
    std::vector<const char*> argv;
    for (const auto& a : narrow) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    result.text = platform::AnsiToWide(entry.strings(static_cast<int>(narrow.size()), argv.data(), entry.user));
    return result;
}

}  // namespace viewer
