// Named objects (the log switch, the single-instance lock) against another account that
// plants things where they will be looked for. The other account is "nobody", reached
// from root with setresuid in a forked process: these tests must run as root.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "platform/named_flag.h"
#include "platform/runtime_dir.h"
#include "platform/single_instance.h"
#include "support/process.h"
#include "support/temp_dir.h"

using namespace platform;
using testsupport::ReadFile;
using testsupport::RunInChild;
using testsupport::TempDir;
using testsupport::WaitUntil;
using testsupport::WriteFile;

namespace {

passwd* Other() { return getpwnam("nobody"); }

bool BecomeOther() {
    const passwd* pw = Other();
    return pw && setgroups(0, nullptr) == 0 && setresgid(pw->pw_gid, pw->pw_gid, pw->pw_gid) == 0 &&
           setresuid(pw->pw_uid, pw->pw_uid, pw->pw_uid) == 0;
}

// Runs fn as the other account in a child; its result, or 99 when the switch failed.
int AsOther(const std::function<bool()>& fn) {
    return RunInChild([&] { return BecomeOther() ? (fn() ? 0 : 1) : 99; });
}

void GiveToOther(const std::string& path) { ASSERT_EQ(lchown(path.c_str(), Other()->pw_uid, Other()->pw_gid), 0) << path; }

// A process of the other account that prepares something (opens and locks a file) and
// stays alive, holding it, until this object goes away.
class OtherAccountProcess {
public:
    explicit OtherAccountProcess(const std::function<bool()>& prepare) {
        int ready[2], stay[2];
        if (pipe(ready) != 0 || pipe(stay) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(stay[1]);
            char ok = BecomeOther() && prepare() ? 'y' : 'n';
            (void)!write(ready[1], &ok, 1);
            (void)!read(stay[0], &ok, 1);
            _exit(0);
        }
        close(ready[1]);
        close(stay[0]);
        stay_ = stay[1];
        char ok = 'n';
        ok_ = read(ready[0], &ok, 1) == 1 && ok == 'y';
        close(ready[0]);
    }
    ~OtherAccountProcess() {
        close(stay_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    bool ok() const { return ok_; }

private:
    pid_t pid_ = -1;
    int stay_ = -1;
    bool ok_ = false;
};

bool CreateAndLock(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT, 0644);
    return fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;  // held until the process ends
}

// Runs fn in a child with the debug output (standard error) going to a file; returns the
// child's status, and what it wrote in output.
int RunCapturingDebugOutput(const std::function<int()>& fn, std::string& output) {
    TempDir out;
    const std::string file = out / "stderr";
    int status = RunInChild([&] {
        int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || dup2(fd, 2) < 0) return 98;
        return fn();
    });
    output = ReadFile(file);
    return status;
}

size_t LineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

mode_t ModeOf(const std::string& path) {
    struct stat st{};
    lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// An empty folder standing in for /tmp: everybody may make names in it.
struct SharedTemp {
    SharedTemp() { chmod(dir.path().c_str(), 01777); }
    TempDir dir;
    const std::string ours = dir / ("patchdesk-" + std::to_string(geteuid()));  // where we look
};

class UserRuntime : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(geteuid(), 0u) << "these tests make objects of another account and must run as root";
        ASSERT_NE(Other(), nullptr) << "the account \"nobody\" is missing";
        ASSERT_EQ(AsOther([] { return geteuid() != 0; }), 0) << "cannot switch to the account \"nobody\"";
    }
};

}  // namespace

TEST_F(UserRuntime, OnlyAFolderOfOurOwnThatNobodyElseWritesIsUsed) {
    TempDir xdg;  // ours, 0700
    SharedTemp shared;
    const std::string xdgDir = xdg.path().substr(0, xdg.path().size() - 1);
    const std::string link = xdg / "link";
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::optional<std::string> xdgValue;  // nullopt: unset
        bool usesXdg;
    } cases[] = {
        {"our own private folder", [] {}, xdgDir, true},
        {"our own folder that others may read", [&] { chmod(xdgDir.c_str(), 0755); }, xdgDir, true},
        {"unset (as under sudo)", [] {}, std::nullopt, false},
        {"a relative path", [] {}, "run/user", false},
        {"a folder of another account", [&] { GiveToOther(xdgDir); }, xdgDir, false},
        {"our folder, writable by everybody", [&] { chmod(xdgDir.c_str(), 0777); }, xdgDir, false},
        {"our folder, sticky and writable by everybody", [&] { chmod(xdgDir.c_str(), 01777); }, xdgDir, false},
        {"our folder, writable by the group", [&] { chmod(xdgDir.c_str(), 0770); }, xdgDir, false},
        {"a link to our private folder", [&] { symlink(xdgDir.c_str(), link.c_str()); }, link, false},
        {"a link to our private folder, with a trailing slash", [&] { symlink(xdgDir.c_str(), link.c_str()); },
         link + "/", false},
    };
    for (const auto& c : cases) {
        chown(xdgDir.c_str(), 0, 0);
        chmod(xdgDir.c_str(), 0700);
        c.prepare();
        EXPECT_EQ(RunInChild([&] {
            c.xdgValue ? setenv("XDG_RUNTIME_DIR", c.xdgValue->c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
            setenv("TMPDIR", shared.dir.path().c_str(), 1);
            std::string why;
            auto dir = UserRuntimeDir(why);
            if (!dir) return 1;
            return *dir == (c.usesXdg ? *c.xdgValue : shared.ours) ? 0 : 2;
        }), 0) << c.what;
        unlink(link.c_str());
    }
    chmod(xdgDir.c_str(), 0700);
    // The folder in the shared place was made private to us.
    EXPECT_EQ(ModeOf(shared.ours), 0700u);
}

TEST_F(UserRuntime, ASharedFolderTakenByAnotherAccountIsNotUsed) {
    struct Case {
        const char* what;
        std::function<void(const SharedTemp&)> prepare;
    } cases[] = {
        {"a folder of the other account",
         [](const SharedTemp& s) { ASSERT_EQ(AsOther([&] { return mkdir(s.ours.c_str(), 0700) == 0; }), 0); }},
        {"the other account's link to a folder of ours",
         [](const SharedTemp& s) {
             mkdir((s.dir / "mine").c_str(), 0700);
             ASSERT_EQ(AsOther([&] { return symlink((s.dir / "mine").c_str(), s.ours.c_str()) == 0; }), 0);
         }},
        {"the other account's file",
         [](const SharedTemp& s) {
             ASSERT_EQ(AsOther([&] { return close(open(s.ours.c_str(), O_CREAT | O_WRONLY, 0600)) == 0; }), 0);
         }},
        {"our own folder that others may read",
         [](const SharedTemp& s) {
             mkdir(s.ours.c_str(), 0700);
             chmod(s.ours.c_str(), 0755);
         }},
    };
    for (const auto& c : cases) {
        SharedTemp shared;
        c.prepare(shared);
        EXPECT_EQ(RunInChild([&] {
            unsetenv("XDG_RUNTIME_DIR");
            setenv("TMPDIR", shared.dir.path().c_str(), 1);
            std::string why;
            return !UserRuntimeDir(why) && why.find(shared.ours) != std::string::npos ? 0 : 1;
        }), 0) << c.what;
    }
}

// The switch maps a few bytes of a file: anything at its name that is not a switch of ours
// is left alone, and the switch is reported unavailable on one line instead.
TEST_F(UserRuntime, ANamedSwitchRefusesWhatItDidNotMake) {
    const std::string name = "patchdesk-test-planted-" + std::to_string(getpid());
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> plant;
        const char* reason;
    } cases[] = {
        {"an empty file of ours (a run killed while making it)",
         [](const std::string& p) { close(open(p.c_str(), O_CREAT | O_WRONLY, 0600)); }, "mode or size"},
        {"a longer file of ours", [](const std::string& p) { WriteFile(p, "12345678"); chmod(p.c_str(), 0600); },
         "mode or size"},
        {"a switch-sized file that others may write",
         [](const std::string& p) { WriteFile(p, "1234"); chmod(p.c_str(), 0666); }, "mode or size"},
        {"a switch-sized file of another account",
         [](const std::string& p) { WriteFile(p, "1234"); chmod(p.c_str(), 0600); GiveToOther(p); },
         "not a regular file of this user"},
        {"a link to a switch-sized file of ours",
         [](const std::string& p) { WriteFile(p + ".target", "1234"); symlink((p + ".target").c_str(), p.c_str()); },
         "a link"},
        {"a folder", [](const std::string& p) { mkdir(p.c_str(), 0700); }, "Is a directory"},
        {"a named pipe", [](const std::string& p) { mkfifo(p.c_str(), 0600); }, "not a regular file of this user"},
    };
    for (const auto& c : cases) {
        TempDir runtime;
        const std::string path = runtime / name;
        c.plant(path);
        struct stat before{};
        lstat(path.c_str(), &before);
        std::string output;
        int status = RunCapturingDebugOutput([&] {
            setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
            if (NamedFlag::CreateOrOpen(name)) return 1;
            return SetNamedFlag(name) || ResetNamedFlag(name) ? 2 : 0;
        }, output);
        EXPECT_EQ(status, 0) << c.what << " (128+7 is SIGBUS)";
        EXPECT_NE(output.find("Named switch " + name + " unavailable: "), std::string::npos) << c.what << output;
        EXPECT_NE(output.find(c.reason), std::string::npos) << c.what << output;
        EXPECT_EQ(LineCount(output), 3u) << c.what << output;  // one per attempt
        // Left as it was found: not sized, not removed.
        struct stat after{};
        EXPECT_EQ(lstat(path.c_str(), &after), 0) << c.what;
        EXPECT_EQ(after.st_size, before.st_size) << c.what;
    }
}

TEST_F(UserRuntime, ANamedSwitchLivesInThePrivateFolderNotInSharedMemory) {
    // What broke root's sync: another account's empty object at the old shared-memory name.
    const std::string name = "patchdesk-test-shm-" + std::to_string(getpid());
    const std::string shm = "/dev/shm/" + name;
    ASSERT_EQ(AsOther([&] { return close(open(shm.c_str(), O_CREAT | O_RDWR | O_EXCL, 0666)) == 0; }), 0);
    TempDir runtime;
    EXPECT_EQ(RunInChild([&] {
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        auto flag = NamedFlag::CreateOrOpen(name);
        if (!flag || !flag->IsSet()) return 1;
        // Another process of ours switches it.
        if (RunInChild([&] { return ResetNamedFlag(name) ? 0 : 1; }) != 0 || flag->IsSet()) return 2;
        return ModeOf(runtime / name) == 0600 ? 0 : 3;
    }), 0) << "128+7 is SIGBUS";
    unlink(shm.c_str());

    // Without a trustworthy folder there is no switch, and no crash.
    SharedTemp shared;
    ASSERT_EQ(AsOther([&] { return mkdir(shared.ours.c_str(), 0777) == 0; }), 0);
    std::string output;
    EXPECT_EQ(RunCapturingDebugOutput([&] {
        unsetenv("XDG_RUNTIME_DIR");
        setenv("TMPDIR", shared.dir.path().c_str(), 1);
        return NamedFlag::CreateOrOpen(name) ? 1 : 0;
    }, output), 0);
    EXPECT_EQ(output, "Named switch " + name + " unavailable: " + shared.ours + " is not a private folder of this user\n");
}

// Only a lock of our own that another run of ours holds means "already running"; whatever
// else is found does not stop the program.
TEST_F(UserRuntime, ALockThatIsNotOursIsNotAnotherInstance) {
    const std::string name = "{E3F3829A-TEST-" + std::to_string(getpid()) + "}";
    const std::string oldLock = "/tmp/" + name + "-" + std::to_string(geteuid()) + ".lock";
    struct Case {
        const char* what;
        bool shared;  // XDG_RUNTIME_DIR unset, the fallback in a shared temporary folder
        std::function<std::unique_ptr<OtherAccountProcess>(const std::string& place)> plant;
        bool guarded;  // a second run of ours is still refused
    } cases[] = {
        {"the other account holds a lock at the name once used in /tmp", true,
         [&](const std::string&) {
             return std::make_unique<OtherAccountProcess>([lock = oldLock] { return CreateAndLock(lock); });
         },
         true},
        {"the other account took our folder's name and holds a lock in it", true,
         [&](const std::string& place) {
             const std::string dir = place + "/patchdesk-" + std::to_string(geteuid());
             const std::string lock = dir + "/" + name + ".lock";
             return std::make_unique<OtherAccountProcess>(
                 [dir, lock] { return mkdir(dir.c_str(), 0700) == 0 && CreateAndLock(lock); });
         },
         false},
        {"a lock file of the other account in our folder", false,
         [&](const std::string& place) {
             const std::string lock = place + "/" + name + ".lock";
             WriteFile(lock, "");
             GiveToOther(lock);
             return nullptr;
         },
         false},
        {"a link at the lock's name", false,
         [&](const std::string& place) {
             WriteFile(place + "/target", "");
             symlink((place + "/target").c_str(), (place + "/" + name + ".lock").c_str());
             return nullptr;
         },
         false},
    };
    for (const auto& c : cases) {
        TempDir xdg;
        SharedTemp shared;
        const std::string place = c.shared ? shared.dir.path().substr(0, shared.dir.path().size() - 1)
                                           : xdg.path().substr(0, xdg.path().size() - 1);
        auto planted = c.plant(place);
        if (planted) {
            ASSERT_TRUE(planted->ok()) << c.what;
        }
        std::string output;
        int status = RunCapturingDebugOutput([&] {
            c.shared ? unsetenv("XDG_RUNTIME_DIR") : setenv("XDG_RUNTIME_DIR", xdg.path().c_str(), 1);
            setenv("TMPDIR", shared.dir.path().c_str(), 1);
            auto instance = SingleInstance::Acquire(name, {});
            if (!instance) return 1;  // told "another instance is running"
            bool refused = RunInChild([&] { return SingleInstance::Acquire(name, {}) ? 0 : 1; }) == 1;
            return refused == c.guarded ? 0 : 2;
        }, output);
        EXPECT_EQ(status, 0) << c.what << output;
        if (c.guarded) {
            EXPECT_EQ(output, "") << c.what;
        } else {
            // One line from each of the two runs.
            EXPECT_EQ(LineCount(output), 2u) << c.what << output;
            EXPECT_EQ(output.rfind("Single-instance lock unavailable, running without it: ", 0), 0u) << c.what << output;
        }
        unlink(oldLock.c_str());
    }
}

TEST_F(UserRuntime, OnlyOurOwnAccountMayAskForActivation) {
    TempDir xdg;
    // Let the other account reach the socket at all: its owner check is what is tested.
    chmod(xdg.path().c_str(), 0711);
    setenv("XDG_RUNTIME_DIR", xdg.path().c_str(), 1);
    const std::string name = "{E3F3829A-PEER-" + std::to_string(getpid()) + "}";
    std::atomic<int> activations{0};
    auto first = SingleInstance::Acquire(name, [&] { ++activations; });
    ASSERT_TRUE(first);
    const std::string socketPath = xdg / (name + ".sock");
    ASSERT_EQ(chmod(socketPath.c_str(), 0666), 0);

    EXPECT_EQ(AsOther([&] {
        int s = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
        if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;  // must reach it
        (void)!send(s, "activate\n", 9, MSG_NOSIGNAL);
        char reply[4];
        return recv(s, reply, sizeof reply, 0) <= 0;  // closed without an answer
    }), 0);
    EXPECT_EQ(activations, 0);
    EXPECT_EQ(RunInChild([&] { return SingleInstance::RequestActivation(name) ? 0 : 1; }), 0);
    EXPECT_TRUE(WaitUntil([&] { return activations == 1; }));
    first.reset();
    unsetenv("XDG_RUNTIME_DIR");
}
