/*
 * Routes reads and writes of numbered settings to the callbacks stored for each number, and passes
 * network options on to a list of receivers. The constructor fills in the numbers backed by the
 * global configuration; other subsystems add theirs through Register. One mutex guards the map and
 * the receiver list, and it is released before a callback runs.
 */
#include "shell/setting_store.h"

#include "platform/files.h"
#include "shell/nuv_global_config.h"

SettingStore& SettingStore::Instance() {
    static SettingStore store;
    return store;
}

SettingStore::SettingStore() {
    auto& config = NuvGlobalConfig::Instance();
    // Builds a read-only entry: the test runs anew on each Get and yields 1 or 0, and the empty
    // setter makes Set do nothing.
    auto fact = [](std::function<bool()> test) {
        return Entry{[test](int, SettingValue& v) { v = test() ? 1 : 0; }, {}};
    };
    entries_[6] = fact([&config] { return !config.LocalKbDir().empty(); });
    entries_[7] = fact([&config] { return !config.CenterDatPath().empty(); });
    entries_[8] = fact([&config] { return platform::PathExists(config.LocalDbPath()); });
    // A text value handed to an integer setting counts as 0.
    auto asInt = [](const SettingValue& v) { return std::holds_alternative<int>(v) ? std::get<int>(v) : 0; };
    entries_[9] = Entry{[&config](int, SettingValue& v) { v = config.PatchSaveFlag(); },
                        [&config, asInt](int, const SettingValue& v) { config.SetPatchSaveFlag(asInt(v)); }};
    entries_[10] = Entry{[&config](int, SettingValue& v) { v = config.PatchEnableFlag(); },
                         [&config, asInt](int, const SettingValue& v) { config.SetPatchEnableFlag(asInt(v)); }};
}

int SettingStore::Get(int kind, int number, SettingValue& value) {
    Entry entry;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = entries_.find(number);
        if (it == entries_.end()) return 1;
        // Copied so that the getter can run after the lock is released; one that called back into
        // the store would otherwise deadlock on the non-recursive mutex.
        entry = it->second;
    }
    if (entry.get) entry.get(kind, value);
    return 1;
}

int SettingStore::Set(int kind, int number, const SettingValue& value) {
    Entry entry;
    {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = entries_.find(number);
        if (it == entries_.end()) return 1;
        entry = it->second;
    }
    if (entry.set) entry.set(kind, value);
    return 1;
}

int SettingStore::SetNetOptions(const std::any& options) {
    std::vector<std::function<void(const std::any&)>> receivers;
    {
        std::lock_guard<std::mutex> guard(lock_);
        receivers = netReceivers_;
    }
    for (auto& r : receivers) r(options);
    return 1;
}

void SettingStore::Register(int number, Entry entry) {
    std::lock_guard<std::mutex> guard(lock_);
    // A number that is already present is replaced, including those the constructor set.
    entries_[number] = std::move(entry);
}

void SettingStore::RegisterNetOptionsReceiver(std::function<void(const std::any&)> receiver) {
    std::lock_guard<std::mutex> guard(lock_);
    netReceivers_.push_back(std::move(receiver));
}
