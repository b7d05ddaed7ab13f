#pragma once
// Settings by number, as the main window reads and writes them:
//   0-5   the patch list filter criteria (get kind 1, set kind 0), provided by the database layer;
//   6-8   configuration facts (get kind 2);
//   9-10  the [Patch] "save" and "enbale" flags (get kind 3, set kind 4).
// Set kind 5 hands the network options to the logics that registered for them.
// Every get and set returns 1; an unknown number leaves the value untouched.
#include <any>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

using SettingValue = std::variant<int, std::wstring>;

class SettingStore {
public:
    static SettingStore& Instance();
    SettingStore();

    int Get(int kind, int number, SettingValue& value);
    int Set(int kind, int number, const SettingValue& value);
    // Set kind 5: the network options record, passed to every registered receiver.
    int SetNetOptions(const std::any& options);

    struct Entry {
        std::function<void(int kind, SettingValue& value)> get;
        std::function<void(int kind, const SettingValue& value)> set;
    };
    // Subsystems above the shell provide their numbers here.
    void Register(int number, Entry entry);
    void RegisterNetOptionsReceiver(std::function<void(const std::any&)> receiver);

private:
    std::mutex lock_;
    std::map<int, Entry> entries_;
    std::vector<std::function<void(const std::any&)>> netReceivers_;
};
