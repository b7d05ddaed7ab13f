#include "platform/named_flag.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

static_assert(std::atomic<int>::is_always_lock_free, "the switch is shared between processes");

std::string ShmName(const std::string& name) { return "/" + name; }

std::atomic<int>* Map(int fd) {
    void* p = mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : static_cast<std::atomic<int>*>(p);
}

bool Store(const std::string& name, int value) {
    int fd = shm_open(ShmName(name).c_str(), O_RDWR, 0);
    if (fd < 0) return false;
    std::atomic<int>* state = Map(fd);
    close(fd);
    if (!state) return false;
    state->store(value);
    munmap(state, sizeof *state);
    return true;
}

}  // namespace

std::optional<NamedFlag> NamedFlag::CreateOrOpen(const std::string& name) {
    const std::string shm = ShmName(name);
    bool created = true;
    int fd = shm_open(shm.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = shm_open(shm.c_str(), O_RDWR, 0);
    }
    if (fd < 0) return std::nullopt;
    if (created) {
        // Every account may switch it, whatever the umask says.
        fchmod(fd, 0666);
        if (ftruncate(fd, sizeof(std::atomic<int>)) != 0) {
            close(fd);
            shm_unlink(shm.c_str());
            return std::nullopt;
        }
    }
    std::atomic<int>* state = Map(fd);
    close(fd);
    if (!state) return std::nullopt;
    if (created) state->store(1);
    return NamedFlag(name, state, created);
}

NamedFlag::NamedFlag(NamedFlag&& other) noexcept
    : name_(std::move(other.name_)), state_(other.state_), owner_(other.owner_) {
    other.state_ = nullptr;
    other.owner_ = false;
}

NamedFlag& NamedFlag::operator=(NamedFlag&& other) noexcept {
    if (this != &other) {
        Release();
        name_ = std::move(other.name_);
        state_ = other.state_;
        owner_ = other.owner_;
        other.state_ = nullptr;
        other.owner_ = false;
    }
    return *this;
}

void NamedFlag::Release() {
    if (state_) munmap(state_, sizeof *state_);
    if (owner_) shm_unlink(ShmName(name_).c_str());
    state_ = nullptr;
    owner_ = false;
}

NamedFlag::~NamedFlag() { Release(); }

bool NamedFlag::IsSet() const { return state_->load(std::memory_order_relaxed) != 0; }
void NamedFlag::Set() { state_->store(1); }
void NamedFlag::Reset() { state_->store(0); }

bool SetNamedFlag(const std::string& name) { return Store(name, 1); }
bool ResetNamedFlag(const std::string& name) { return Store(name, 0); }

}  // namespace platform
