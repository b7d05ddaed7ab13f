#pragma once
// A machine-wide on/off switch reachable by name from any process and any account
// (a POSIX shared-memory object), standing in for a named manual-reset event whose
// state other processes may set and reset.
#include <atomic>
#include <optional>
#include <string>

namespace platform {

class NamedFlag {
public:
    // Creates the switch in the set state, or opens it when it exists already.
    // The name is a plain name without "/". nullopt when shared memory is unavailable.
    static std::optional<NamedFlag> CreateOrOpen(const std::string& name);
    ~NamedFlag();
    NamedFlag(NamedFlag&& other) noexcept;
    NamedFlag& operator=(NamedFlag&& other) noexcept;
    NamedFlag(const NamedFlag&) = delete;

    bool IsSet() const;
    void Set();
    void Reset();

private:
    void Release();
    NamedFlag(std::string name, std::atomic<int>* state, bool owner)
        : name_(std::move(name)), state_(state), owner_(owner) {}
    std::string name_;
    std::atomic<int>* state_ = nullptr;
    bool owner_ = false;  // the creator removes the name when it goes away
};

// Set or reset an existing switch from any process; false when no switch has that name.
bool SetNamedFlag(const std::string& name);
bool ResetNamedFlag(const std::string& name);

}  // namespace platform
