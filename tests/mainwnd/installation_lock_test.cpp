// The window's hold on the installation lock: shared by the window's own workers, refused
// or waited for while another program holds it.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "mainwnd/installation_lock.h"
#include "platform/files.h"
#include "platform/folder_lock.h"

using mainwnd::InstallationLock;
using Outcome = platform::FolderLock::Outcome;

namespace {

TEST(InstallationLock, SharedByTheWindowsWorkersReleasedByTheLast) {
    InstallationLock lock;
    ASSERT_EQ(lock.Acquire(false), Outcome::Taken);  // a download run
    ASSERT_EQ(lock.Acquire(false), Outcome::Taken);  // a copy into the store meanwhile
    platform::FolderLock cli;
    EXPECT_EQ(cli.Take(platform::ModuleDir(), false), Outcome::Busy);
    lock.Release();
    EXPECT_EQ(cli.Take(platform::ModuleDir(), false), Outcome::Busy);
    lock.Release();
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(cli.Take(platform::ModuleDir(), false), Outcome::Taken);
    cli.Release();
}

TEST(InstallationLock, AnotherProgramIsRefusedOrWaitedFor) {
    platform::FolderLock cli;
    ASSERT_EQ(cli.Take(platform::ModuleDir(), false), Outcome::Taken);
    InstallationLock lock;
    EXPECT_EQ(lock.Acquire(false), Outcome::Busy);
    EXPECT_FALSE(lock.Held());

    std::atomic<int> told{0};
    std::thread opening([&] { EXPECT_EQ(lock.Acquire(true, [&] { ++told; }), Outcome::Taken); });
    while (told == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    cli.Release();
    opening.join();
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(lock.Held());
    lock.Release();
}

}  // namespace
