#pragma once
// An on/off switch reachable by name from any process of the same user, standing in for a
// named manual-reset event whose state other processes may set and reset. It is a small
// file in the user's runtime folder (see runtime_dir.h), mapped into each process.
#include <atomic>
#include <optional>
#include <string>

namespace platform {

class NamedFlag {
public:
    // Creates the switch in the set state, or opens it when it exists already. The name is
    // a plain file name. nullopt, with one line on the debug output, when there is no
    // trustworthy runtime folder or the name there holds anything but a switch of ours.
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
    NamedFlag(std::string path, std::atomic<int>* state, bool owner)
        : path_(std::move(path)), state_(state), owner_(owner) {}
    std::string path_;
    std::atomic<int>* state_ = nullptr;
    bool owner_ = false;  // the creator removes the name when it goes away
};

// Set or reset an existing switch from another process of the same user; false when no
// switch has that name.
bool SetNamedFlag(const std::string& name);
bool ResetNamedFlag(const std::string& name);

}  // namespace platform
