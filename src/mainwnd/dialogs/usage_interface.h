#pragma once
// The interface of the maker's usage-statistics library ("paxo.dll", here "paxo.so"), as
// its export "GetExportInterface" hands it out. Only the order of the virtual functions
// is fixed; the slots marked unused are never called.
#include <cstdint>

class IUsageStatistics {
public:
    virtual void UnusedSlot0() = 0;
    virtual int UsageInit() = 0;  // 0: unusable
    virtual void UsageRelease() = 0;
    virtual void UsageSetTable(const wchar_t* table) = 0;
    virtual void UnusedSlot4() = 0;
    virtual void UsageAddInt(const wchar_t* key, int value) = 0;
    virtual void UsageAddString(const wchar_t* key, const wchar_t* value) = 0;
    virtual void UnusedSlot7() = 0;
    virtual void UsageSetOption(int option) = 0;
    virtual int UsageSend() = 0;  // nonzero: the record was accepted

protected:
    ~IUsageStatistics() = default;
};

// The export: the interface named by the identifier, or null.
extern "C" {
using GetExportInterfaceFn = IUsageStatistics* (*)(const char* identifier);
}

inline constexpr char kUsageInterfaceId[] = "2C14B686-5925-45e2-A3AA-12F87FAE181C";
