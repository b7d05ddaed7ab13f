// Planted links in the programs' folders: every file operation must act on the link itself
// or refuse, never on what it points at.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>

#include "platform/files.h"
#include "platform/folder.h"
#include "platform/folder_lock.h"
#include "support/process.h"
#include "support/temp_dir.h"

using namespace platform;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Follows links, so it reports the target's mode. Failure gives 0, which cannot pass for the modes
// expected here.
mode_t ModeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Uses lstat, so a link counts even when its target is gone.
bool IsLink(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A folder "kb" holding links to a secret file and an outside folder.
struct Planted {
    // Declared before secret, whose initializer uses it; members are built in declaration order.
    TempDir tmp;
    std::string secret = tmp / "outside/secret";
    Planted() {
        WriteFile(secret, "secret");
        // The tight mode is a marker: an operation that follows the link and changes permissions
        // would show up as something other than 0600.
        chmod(secret.c_str(), 0600);
        mkdir((tmp / "kb").c_str(), 0755);
        symlink(secret.c_str(), (tmp / "kb/file.tmp").c_str());
        symlink((tmp / "outside").c_str(), (tmp / "kb/sub").c_str());
    }
    Folder Kb() const { return Folder::OpenBelow(tmp.wpath(), L"kb/", false); }
};

}  // namespace

TEST(Folder, FoldersBelowTheBaseAreNeverLinks) {
    Planted p;
    Folder made = Folder::OpenBelow(p.tmp.wpath(), L"kb/new/deeper/", true);
    ASSERT_TRUE(made.IsOpen());
    EXPECT_TRUE(IsDirectory(p.tmp.wpath() + L"kb/new/deeper"));

    errno = 0;
    EXPECT_FALSE(Folder::OpenBelow(p.tmp.wpath(), L"kb/sub/", true).IsOpen());
    // Which error comes back depends on how the open is made: refusing to follow a link gives
    // ELOOP, while also demanding a folder can give ENOTDIR.
    EXPECT_TRUE(errno == ELOOP || errno == ENOTDIR);
    EXPECT_FALSE(p.Kb().Sub(L"sub", true).IsOpen());
    // Sub takes a single name: ".." would climb out of the folder, and "a/b" would pass through a
    // component of its own.
    EXPECT_FALSE(p.Kb().Sub(L"..", false).IsOpen());
    EXPECT_FALSE(p.Kb().Sub(L"a/b", true).IsOpen());
    // The base itself is the installation's choice and may be a link.
    symlink((p.tmp / "kb").c_str(), (p.tmp / "kblink").c_str());
    EXPECT_TRUE(Folder::OpenBelow(p.tmp.wpath() + L"kblink/", L"", false).IsOpen());
}

TEST(Folder, FileOperationsActOnTheLinkNotItsTarget) {
    Planted p;
    Folder kb = p.Kb();
    ASSERT_TRUE(kb.IsOpen());

    // Cleared so that the EEXIST check cannot be met by an earlier error.
    errno = 0;
    EXPECT_LT(kb.CreateFile(L"file.tmp"), 0);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_LT(kb.OpenRegular(L"file.tmp"), 0);
    EXPECT_FALSE(kb.IsRegularFile(L"file.tmp"));
    EXPECT_FALSE(kb.ReadFile(L"file.tmp"));
    // Had this followed the link, the secret would now be 0644 instead of 0600.
    EXPECT_FALSE(kb.SetMode(L"file.tmp", 0644));
    EXPECT_EQ(ModeOf(p.secret), 0600u);

    WriteFile(p.tmp / "kb/real", "bytes");
    // The link itself occupies the name, so renaming onto it is refused as for an ordinary file.
    EXPECT_FALSE(kb.Rename(L"real", L"file.tmp"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_FALSE(kb.CopyFrom(kb, L"real", L"file.tmp"));
    EXPECT_FALSE(kb.CopyFrom(kb, L"file.tmp", L"copy"));  // a link is no source either
    // Both tests are needed to show that nothing was left: access follows links and would miss a
    // dangling one, which IsLink catches.
    EXPECT_FALSE(IsLink(p.tmp / "kb/copy") || access((p.tmp / "kb/copy").c_str(), F_OK) == 0);

    // Unlike the calls above, WriteFile may take over an occupied name. It puts a regular file
    // with the requested mode where the link was, and the secret keeps its content.
    ASSERT_TRUE(kb.WriteFile(L"file.tmp", "new", 0640));
    EXPECT_FALSE(IsLink(p.tmp / "kb/file.tmp"));
    EXPECT_EQ(ReadFile(p.tmp / "kb/file.tmp"), "new");
    EXPECT_EQ(ModeOf(p.tmp / "kb/file.tmp"), 0640u);
    EXPECT_EQ(ReadFile(p.secret), "secret");

    symlink(p.secret.c_str(), (p.tmp / "kb/victim").c_str());
    EXPECT_TRUE(kb.Remove(L"victim"));
    EXPECT_FALSE(IsLink(p.tmp / "kb/victim"));
    EXPECT_EQ(ReadFile(p.secret), "secret");
    // Removing a name that does not exist counts as success, so callers need not check first.
    EXPECT_TRUE(kb.Remove(L"missing"));
}

// A plain open for reading on a pipe waits until a writer appears, and none ever does here. If the
// open could block, this test would hang instead of failing.
TEST(Folder, APipeUnderAFileNameDoesNotBlock) {
    TempDir tmp;
    mkfifo((tmp / "pipe").c_str(), 0644);
    Folder folder = Folder::Open(tmp.wpath());
    EXPECT_LT(folder.OpenRegular(L"pipe"), 0);
    EXPECT_FALSE(folder.RegularFileSize(L"pipe"));
}

TEST(Files, PathFunctionsNeverFollowTheLastLink) {
    Planted p;
    const std::wstring kb = p.tmp.wpath() + L"kb/";
    WriteFile(p.tmp / "kb/src", "source");
    EXPECT_FALSE(CopyFileNoOverwrite(kb + L"src", kb + L"file.tmp"));
    EXPECT_FALSE(MoveFileNoReplace(kb + L"src", kb + L"file.tmp"));
    // Replacing is allowed here, while the copy and the move above refuse an occupied name; in all
    // three cases the secret stays untouched.
    EXPECT_TRUE(WriteWholeFile(kb + L"file.tmp", "written"));
    EXPECT_EQ(ReadFile(p.secret), "secret");
    EXPECT_EQ(ModeOf(p.secret), 0600u);

    symlink(p.secret.c_str(), (p.tmp / "kb/KB1.msu").c_str());
    EXPECT_FALSE(IsRegularFile(kb + L"KB1.msu"));
    // An existing path is not necessarily a usable file: for this link PathExists is true and
    // IsRegularFile false.
    EXPECT_TRUE(PathExists(kb + L"KB1.msu"));
    EXPECT_TRUE(IsRegularFile(kb + L"src"));
    EXPECT_EQ(RegularFileSize(kb + L"src"), 6u);
    EXPECT_TRUE(DeleteFile(kb + L"KB1.msu"));
    EXPECT_EQ(ReadFile(p.secret), "secret");
}

TEST(Files, TreeWalkEndsOnLinkLoopsAndSkipsLinks) {
    TempDir tmp;
    WriteFile(tmp / "store/a.msu", "12345");
    WriteFile(tmp / "store/sub/b.msu", "1");
    // Both links lead back to store, one directly and one from sub, so a walk that followed them
    // would keep meeting the same files. The third link points at a file and must not add c.msu to
    // the result.
    symlink(".", (tmp / "store/loop").c_str());
    symlink("..", (tmp / "store/sub/up").c_str());
    symlink((tmp / "store/a.msu").c_str(), (tmp / "store/sub/c.msu").c_str());
    auto files = ListFilesRecursive(tmp.wpath() + L"store");
    std::sort(files.begin(), files.end(), [](const FoundFile& x, const FoundFile& y) { return x.name < y.name; });
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, L"a.msu");
    EXPECT_EQ(files[0].size, 5u);
    EXPECT_EQ(files[1].name, L"b.msu");
}

TEST(FolderLock, OneHolderPerFolderAcrossProcesses) {
    TempDir tmp;
    FolderLock lock;
    ASSERT_EQ(lock.Take(tmp.wpath(), false), FolderLock::Outcome::Taken);
    // Another process: busy without waiting; waits (and says so) until the holder lets go.
    EXPECT_EQ(testsupport::RunInChild([&] {
                  FolderLock other;
                  return other.Take(tmp.wpath(), false) == FolderLock::Outcome::Busy ? 0 : 1;
              }),
              0);
    lock.Release();  // before the fork: a child would share the locked file otherwise
    // The exec makes flock replace the shell, so waiting for the child waits for the lock's holder
    // itself.
    testsupport::Child holder({"/bin/sh", "-c", "exec flock " + (tmp / "Patchdesk.lock") + " sleep 0.5"});
    // Without this wait, the Take below could get the lock before the other process has it, and
    // then would neither wait nor call back.
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        FolderLock probe;
        return probe.Take(tmp.wpath(), false) == FolderLock::Outcome::Busy;
    }));
    bool told = false;
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(lock.Take(tmp.wpath(), true, [&] { told = true; }), FolderLock::Outcome::Taken);
    EXPECT_TRUE(told);
    // The lock is held for about 500 ms, but starting and probing use up some of that before the
    // clock starts, so only 100 ms is demanded.
    EXPECT_GT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100));
    EXPECT_EQ(holder.Wait(), 0);

    // A link in place of the lock file is refused.
    TempDir other;
    // The first lock still holds the link's target. Following the link would therefore wait on
    // that lock, whereas the expected outcome is an immediate Failed, even with waiting allowed.
    symlink((tmp / "Patchdesk.lock").c_str(), (other / "Patchdesk.lock").c_str());
    FolderLock refused;
    EXPECT_EQ(refused.Take(other.wpath(), true), FolderLock::Outcome::Failed);
}
