/*
 * Keeps one atomic int in a small file of the user's runtime folder and maps it shared, so a store
 * in one process is seen by a load in another. CreateOrOpen and Store both turn the name into a
 * path, open it and let MapChecked decide whether it may be mapped; the descriptor is closed at
 * once, since a mapping outlives it. CreateOrOpen keeps the mapping in a NamedFlag until Release,
 * while Store maps, writes one value and unmaps.
 */
#include "platform/named_flag.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/debug.h"
#include "platform/runtime_dir.h"
#include "platform/text.h"

namespace platform {
namespace {

using State = std::atomic<int>;
// An atomic with a lock might keep that lock in one process's own memory, where the other could
// not see it.
static_assert(State::is_always_lock_free, "the switch is shared between processes");

void LogUnavailable(const std::string& name, const std::string& why) {
    OutputDebugLine(Utf8ToWide("Named switch " + name + " unavailable: " + why));
}

// The name must stay one path component: ".." or "a/b" would lead out of the runtime folder.
std::optional<std::string> FlagPath(const std::string& name, std::string& why) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        why = "not a plain name";
        return std::nullopt;
    }
    auto dir = UserRuntimeDir(why);
    if (!dir) return std::nullopt;
    return *dir + "/" + name;
}

// Mapping an object that is shorter than the switch would end in SIGBUS at the first
// access, so only a file of exactly the switch's size, made by this user for this
// purpose (mode 0600), is mapped.
State* MapChecked(int fd, const std::string& path, std::string& why) {
    struct stat st;
    // The mask takes in the setuid, setgid and sticky bits, so 04600 is refused as well as 0644.
    if (fstat(fd, &st) != 0 || (st.st_mode & 07777) != 0600 || st.st_size != static_cast<off_t>(sizeof(State))) {
        why = path + " is not a switch (mode or size)";
        return nullptr;
    }
    void* p = mmap(nullptr, sizeof(State), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        why = path + ": cannot be mapped";
        return nullptr;
    }
    return static_cast<State*>(p);
}

// A missing switch is an ordinary answer; anything wrong with an existing one is logged.
bool Store(const std::string& name, int value) {
    std::string why;
    auto path = FlagPath(name, why);
    if (!path) {
        LogUnavailable(name, why);
        return false;
    }
    int fd = OpenOwnFile(*path, O_RDWR, why);
    if (fd < 0) {
        if (errno != ENOENT) LogUnavailable(name, why);
        return false;
    }
    State* state = MapChecked(fd, *path, why);
    close(fd);
    if (!state) {
        LogUnavailable(name, why);
        return false;
    }
    state->store(value);
    munmap(state, sizeof *state);
    return true;
}

}  // namespace

std::optional<NamedFlag> NamedFlag::CreateOrOpen(const std::string& name) {
    std::string why;
    auto path = FlagPath(name, why);
    if (!path) {
        LogUnavailable(name, why);
        return std::nullopt;
    }
    bool created = true;
    // O_EXCL makes the test and the creation one step, so of several processes starting together
    // one alone gets created == true, and with it the first store and the ownership.
    int fd = OpenOwnFile(*path, O_RDWR | O_CREAT | O_EXCL, why);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = OpenOwnFile(*path, O_RDWR, why);
    }
    if (fd < 0) {
        LogUnavailable(name, why);
        return std::nullopt;
    }
    // Only a file made just now is sized: one found there is taken as it is or not at all.
    if (created && (fchmod(fd, 0600) != 0 || ftruncate(fd, sizeof(State)) != 0)) {
        // Left in place, a file of the wrong size or mode would be refused by every later run.
        why = *path + ": cannot be sized";
        close(fd);
        unlink(path->c_str());
        LogUnavailable(name, why);
        return std::nullopt;
    }
    State* state = MapChecked(fd, *path, why);
    close(fd);
    if (!state) {
        if (created) unlink(path->c_str());
        LogUnavailable(name, why);
        return std::nullopt;
    }
    // Only the creator stores: opening an existing switch must not undo an earlier Reset.
    if (created) state->store(1);
    return NamedFlag(std::move(*path), state, created);
}

NamedFlag::NamedFlag(NamedFlag&& other) noexcept
    : path_(std::move(other.path_)), state_(other.state_), owner_(other.owner_) {
    // Emptied so that the source's destructor neither unmaps the memory nor removes the file.
    other.state_ = nullptr;
    other.owner_ = false;
}

NamedFlag& NamedFlag::operator=(NamedFlag&& other) noexcept {
    if (this != &other) {
        Release();
        path_ = std::move(other.path_);
        state_ = other.state_;
        owner_ = other.owner_;
        other.state_ = nullptr;
        other.owner_ = false;
    }
    return *this;
}

// Unlinking takes away the name only: processes that still map the file go on sharing it, while a
// later CreateOrOpen makes a separate switch.
void NamedFlag::Release() {
    if (state_) munmap(state_, sizeof *state_);
    if (owner_) unlink(path_.c_str());
    state_ = nullptr;
    owner_ = false;
}

NamedFlag::~NamedFlag() { Release(); }

// Needs a live mapping, so a moved-from flag must not be asked. The relaxed load orders no other
// memory.
bool NamedFlag::IsSet() const { return state_->load(std::memory_order_relaxed) != 0; }
void NamedFlag::Set() { state_->store(1); }
void NamedFlag::Reset() { state_->store(0); }

bool SetNamedFlag(const std::string& name) { return Store(name, 1); }
bool ResetNamedFlag(const std::string& name) { return Store(name, 0); }

}  // namespace platform
