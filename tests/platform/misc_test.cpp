// Optional libraries, the errno → download event table and protected user data.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "platform/data_protection.h"
#include "platform/dynlib.h"
#include "platform/error_events.h"
#include "support/temp_dir.h"

using namespace platform;

// PATCHDESK_BINARY_DIR must be set before this test runs, because the probe library is looked for
// in tests/platform below it.
TEST(DynLib, LoadsByWindowsNameFromTheGivenFolder) {
    const std::wstring folder = testsupport::Widen(std::string(getenv("PATCHDESK_BINARY_DIR")) + "/tests/platform/");
    void* lib = LoadOptionalLibrary("probe.dll", folder);
    ASSERT_NE(lib, nullptr);
    // The cast must match ProbeAnswer's real signature, since the compiler cannot check it. Its
    // extern "C" linkage is what lets the plain name be found.
    auto answer = reinterpret_cast<int (*)()>(GetExport(lib, "ProbeAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(GetExport(lib, "NoSuchExport"), nullptr);
    EXPECT_EQ(LoadOptionalLibrary("nosuchlib.dll", folder), nullptr);
    // This path leads back to the same folder, where the library does exist, so the null result
    // comes from the folder part in the name and not from a missing file.
    EXPECT_EQ(LoadOptionalLibrary("../platform/probe.dll", folder), nullptr);  // names only
    // A null library gives a null export, so a failed load can be passed straight on.
    EXPECT_EQ(GetExport(nullptr, "ProbeAnswer"), nullptr);
}

// Permission, space and name-length errors have events of their own and a zero lparam. The other
// two codes share event 24 and carry the errno in lparam, so the cause is not lost.
TEST(ErrorEvents, ErrnoPicksTheEvent) {
    struct Case {
        int err, event;
        long lparam;
    } cases[] = {
        {EACCES, 28, 0}, {EPERM, 28, 0}, {EROFS, 28, 0}, {ENOSPC, 27, 0},
        {EDQUOT, 27, 0}, {ENAMETOOLONG, 29, 0}, {EIO, 24, EIO}, {ENOENT, 24, ENOENT},
    };
    for (const auto& c : cases) {
        auto e = DownloadEventForErrno(c.err);
        EXPECT_EQ(e.event, c.event) << c.err;
        EXPECT_EQ(e.lparam, c.lparam) << c.err;
    }
}

// Points the configuration folder into a temporary one, so a test's key never mixes with the
// user's own. "config" is not created here: the first ProtectUserData call has to make the folders
// along with the key.
class DataProtection : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", (tmp / "config").c_str(), 1); }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }
    testsupport::TempDir tmp;
};

TEST_F(DataProtection, RoundTripUnderAPrivateKey) {
    auto stored = ProtectUserData("pa55 wörd");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->find("pa55"), std::string::npos);
    EXPECT_TRUE(IsProtectedUserData(*stored));
    EXPECT_EQ(UnprotectUserData(*stored), "pa55 wörd");
    EXPECT_NE(ProtectUserData("pa55 wörd"), stored);  // a fresh nonce every time
    EXPECT_EQ(UnprotectUserData(*ProtectUserData("")), "");

    // The key file exists by now only because the calls above protected a value.
    struct stat st;
    ASSERT_EQ(stat((tmp / "config/patchdesk/userkey").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
}

TEST_F(DataProtection, PlainValuesStayReadableAndTamperingIsRefused) {
    EXPECT_EQ(UnprotectUserData("plain-old-password"), "plain-old-password");
    EXPECT_EQ(UnprotectUserData(""), "");
    // "YWJj" decodes to "abc", yet it comes back unchanged: being valid Base64 is not enough to be
    // treated as protected.
    EXPECT_EQ(UnprotectUserData("YWJj"), "YWJj");  // Base64, but not the protected form

    auto stored = *ProtectUserData("secret");
    std::string raw = *Base64Decode(stored);
    // One bit is flipped in the decoded bytes and the result encoded again, so the text is still
    // valid Base64 and the refusal must come from its content.
    raw[raw.size() - 20] ^= 1;
    EXPECT_FALSE(UnprotectUserData(Base64Encode(raw)));

    // Another user's key does not open it.
    setenv("XDG_CONFIG_HOME", (tmp / "other").c_str(), 1);
    EXPECT_FALSE(UnprotectUserData(stored));
}

TEST_F(DataProtection, AKeyOthersCouldReadOrReplaceIsRefusedNeverRemade) {
    const std::string stored = *ProtectUserData("secret");
    const std::string dir = tmp / "config/patchdesk/", key = dir + "userkey";
    const std::string bytes = testsupport::ReadFile(key);
    // "spoil" damages the key or its folder, "mend" undoes exactly that, and "problem" is a
    // fragment expected in the reported reason. The lambdas hold references to the locals above.
    // Changing the key's owner needs root rights.
    struct Case {
        const char* what;
        std::function<void()> spoil, mend;
        const char* problem;
    } cases[] = {
        {"key readable by others", [&] { chmod(key.c_str(), 0644); }, [&] { chmod(key.c_str(), 0600); }, "mode 0600"},
        {"key of another user", [&] { ASSERT_EQ(chown(key.c_str(), 65534, 65534), 0); },
         [&] { ASSERT_EQ(chown(key.c_str(), geteuid(), getegid()), 0); }, "belongs to you"},
        {"folder writable by others", [&] { chmod(dir.c_str(), 0777); }, [&] { chmod(dir.c_str(), 0700); },
         "writable by you alone"},
        {"key is a link", [&] { rename(key.c_str(), (dir + "real").c_str()); symlink((dir + "real").c_str(), key.c_str()); },
         [&] { unlink(key.c_str()); rename((dir + "real").c_str(), key.c_str()); }, "a link?"},
        {"key cut short", [&] { truncate(key.c_str(), 16); }, [&] { testsupport::WriteFile(key, bytes); chmod(key.c_str(), 0600); },
         "32 bytes"},
    };
    // The rounds share one key, so each depends on the mend before it. The reason is asked for
    // while the damage is still in place.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        EXPECT_FALSE(UnprotectUserData(stored));
        EXPECT_NE(UserKeyProblem().find(c.problem), std::string::npos) << UserKeyProblem();
        // Protecting must fail too. Making a new key here would leave the values stored under the
        // old one unreadable.
        EXPECT_FALSE(ProtectUserData("new"));
        c.mend();
        EXPECT_EQ(testsupport::ReadFile(key), bytes);  // never replaced
        EXPECT_EQ(UnprotectUserData(stored), "secret");
    }

    // A missing key is made only to protect a value: reading never makes one.
    unlink(key.c_str());
    EXPECT_FALSE(UnprotectUserData(stored));
    EXPECT_NE(UserKeyProblem().find("there is no key"), std::string::npos) << UserKeyProblem();
    // Shows that the failed read above left no key behind.
    EXPECT_NE(access(key.c_str(), F_OK), 0);
}

TEST_F(DataProtection, NoHomeMeansNoKey) {
    const char* home = std::getenv("HOME");
    // Copied before the variable is removed, because the pointer from getenv may not stay valid
    // once the environment changes.
    const std::string saved = home ? home : "";
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    EXPECT_FALSE(ProtectUserData("secret"));
    // Taken before HOME is put back, so the message describes the state without either variable.
    const std::string problem = UserKeyProblem();
    if (!saved.empty()) setenv("HOME", saved.c_str(), 1);
    EXPECT_NE(problem.find("neither HOME nor XDG_CONFIG_HOME is set"), std::string::npos) << problem;
}

// Two bytes need one padding sign and one byte needs two. Decoding insists on the padding, so
// "Zm8" is refused although "Zm8=" gives "fo".
TEST(Base64, KnownValues) {
    EXPECT_EQ(Base64Encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(Base64Encode("fo"), "Zm8=");
    EXPECT_EQ(Base64Decode("Zm8="), "fo");
    EXPECT_EQ(Base64Decode("Zg=="), "f");
    EXPECT_FALSE(Base64Decode("Zm8"));
    EXPECT_FALSE(Base64Decode("****"));
}
