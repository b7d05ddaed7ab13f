// A stand-in for the maker's usage-statistics library, built only for the tests. It writes
// every call it receives, one line each, to the file PAXO_RECORD names, and refuses
// UsageInit or UsageSend when PAXO_INIT=0 or PAXO_SEND=0. Built with PAXO_NO_EXPORT it
// lacks the export, like a library of another version.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mainwnd/dialogs/usage_interface.h"

namespace {

std::string Narrow(const wchar_t* text) {
    std::string out;
    for (; text && *text; ++text) out += static_cast<char>(*text < 0x80 ? *text : '?');
    return out;
}

void Record(const std::string& line) {
    const char* path = std::getenv("PAXO_RECORD");
    if (!path) return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

bool Refused(const char* variable) {
    const char* v = std::getenv(variable);
    return v && std::strcmp(v, "0") == 0;
}

class StandIn final : public IUsageStatistics {
public:
    void UnusedSlot0() override { Record("slot0"); }
    int UsageInit() override {
        Record("UsageInit");
        return Refused("PAXO_INIT") ? 0 : 1;
    }
    void UsageRelease() override { Record("UsageRelease"); }
    void UsageSetTable(const wchar_t* table) override { Record("UsageSetTable " + Narrow(table)); }
    void UnusedSlot4() override { Record("slot4"); }
    void UsageAddInt(const wchar_t* key, int value) override {
        Record("UsageAddInt " + Narrow(key) + " " + std::to_string(value));
    }
    void UsageAddString(const wchar_t* key, const wchar_t* value) override {
        Record("UsageAddString " + Narrow(key) + " " + Narrow(value));
    }
    void UnusedSlot7() override { Record("slot7"); }
    void UsageSetOption(int option) override { Record("UsageSetOption " + std::to_string(option)); }
    int UsageSend() override {
        Record("UsageSend");
        return Refused("PAXO_SEND") ? 0 : 1;
    }
};

StandIn instance;

}  // namespace

#ifndef PAXO_NO_EXPORT
extern "C" __attribute__((visibility("default"))) IUsageStatistics* GetExportInterface(const char* identifier) {
    Dl_info self{};
    dladdr(reinterpret_cast<void*>(&GetExportInterface), &self);
    Record(std::string("GetExportInterface ") + (identifier ? identifier : "(null)") + " from " +
           (self.dli_fname ? self.dli_fname : "?"));
    return identifier && std::strcmp(identifier, kUsageInterfaceId) == 0 ? &instance : nullptr;
}
#endif
