// The services that reach across processes: the named switch and the single-instance lock.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/named_flag.h"
#include "platform/single_instance.h"
#include "support/process.h"
#include "support/temp_dir.h"

using namespace platform;
using testsupport::RunInChild;
using testsupport::WaitUntil;

TEST(NamedFlag, AnotherProcessResetsAndSetsIt) {
    const std::string name = "patchdesk-test-flag-" + std::to_string(getpid());
    auto flag = NamedFlag::CreateOrOpen(name);
    ASSERT_TRUE(flag);
    EXPECT_TRUE(flag->IsSet());  // created set
    EXPECT_EQ(RunInChild([&] { return ResetNamedFlag(name) ? 0 : 1; }), 0);
    EXPECT_FALSE(flag->IsSet());
    EXPECT_EQ(RunInChild([&] { return SetNamedFlag(name) ? 0 : 1; }), 0);
    EXPECT_TRUE(flag->IsSet());

    // Opening an existing switch keeps its state.
    flag->Reset();
    auto again = NamedFlag::CreateOrOpen(name);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->IsSet());

    EXPECT_FALSE(SetNamedFlag("patchdesk-test-no-such-flag"));
}

TEST(NamedFlag, TheCreatorRemovesTheName) {
    const std::string name = "patchdesk-test-gone-" + std::to_string(getpid());
    { auto flag = NamedFlag::CreateOrOpen(name); ASSERT_TRUE(flag); }
    EXPECT_FALSE(ResetNamedFlag(name));
}

TEST(SingleInstance, SecondInstanceActivatesTheFirst) {
    testsupport::TempDir runtime;
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    const std::string name = "{E3F3829A-TEST}";
    std::atomic<int> activations{0};
    auto first = SingleInstance::Acquire(name, [&] { ++activations; });
    ASSERT_TRUE(first);

    // A second process cannot take the lock but reaches the first one.
    EXPECT_EQ(RunInChild([&] {
        if (SingleInstance::Acquire(name, {})) return 1;
        return SingleInstance::RequestActivation(name) ? 0 : 2;
    }), 0);
    EXPECT_TRUE(WaitUntil([&] { return activations == 1; }));

    // A peer that connects and says something else, or nothing, is ignored.
    for (const char* junk : {"raise-all-windows\n", ""}) {
        int s = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s%s.sock", runtime.path().c_str(), name.c_str());
        ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        if (*junk) {
            ASSERT_GT(send(s, junk, std::strlen(junk), 0), 0);
        }
        shutdown(s, SHUT_WR);
        char reply[4];
        EXPECT_LE(recv(s, reply, sizeof reply, 0), 0);  // closed (or reset) without an answer
        close(s);
    }
    EXPECT_EQ(activations, 1);

    first.reset();
    EXPECT_FALSE(SingleInstance::RequestActivation(name));  // nobody listens any more
    auto next = SingleInstance::Acquire(name, {});
    EXPECT_TRUE(next);
    unsetenv("XDG_RUNTIME_DIR");
}
