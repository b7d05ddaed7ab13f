#pragma once
// The process-wide registry of the functions page scripts reach through window.external.
// A name is registered once with its handler; scripts call it synchronously and get the
// handler's text back. Names that are not registered answer nothing.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace viewer {

// "strings" mode: the script's arguments as narrow text (the ANSI code page) in the order
// the script wrote them; answers narrow text.
using BridgeStringsHandler = std::function<std::string(int argc, const char* const* argv, uint32_t user)>;
// "raw" mode: the arguments as the script gave them (JSON text of an array); answers the
// result as JSON text, or empty for none.
using BridgeRawHandler = std::function<std::string(const std::string& argsJson, uint32_t user)>;

enum class BridgeCallStatus { Ok, InvalidArgument };

struct BridgeCallResult {
    BridgeCallStatus status = BridgeCallStatus::Ok;
    // A text the script receives as a string; nothing when the call has no result.
    std::optional<std::wstring> text;
    // A raw handler's JSON result (used as it is, never evaluated as script).
    std::optional<std::string> json;
};

class CHtmlBridgeRegistry {
public:
    static CHtmlBridgeRegistry& Instance();

    // Answers the dispatch id (above 0xFFFFF), or 0 when the name is empty or taken.
    int32_t RegisterStrings(const std::wstring& name, BridgeStringsHandler handler, uint32_t user = 0);
    int32_t RegisterRaw(const std::wstring& name, BridgeRawHandler handler, uint32_t user = 0);
    // Removes a name (tests and plug-ins that go away).
    void Unregister(const std::wstring& name);

    // The dispatch id of a name, 0 when it is not registered.
    int32_t GetIdOfName(const std::wstring& name) const;
    // Runs the entry; ids of 0xFFFFF or less and unknown ids succeed without effect.
    BridgeCallResult Invoke(int32_t dispatchId, const std::vector<std::wstring>& args,
                            const std::string& argsJson) const;

    static constexpr int32_t kFirstDispatchId = 0x100000;
    static constexpr size_t kMaxStringArgs = 256;

private:
    struct Entry {
        int32_t id;
        BridgeStringsHandler strings;
        BridgeRawHandler raw;
        uint32_t user;
    };
    int32_t Add(const std::wstring& name, Entry entry);

    mutable std::mutex lock_;
    std::vector<Entry> entries_;
    std::unordered_map<std::wstring, int32_t> names_;
    int32_t nextId_ = kFirstDispatchId;
};

}  // namespace viewer
