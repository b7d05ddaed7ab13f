// Failures of the output file: each chunk that cannot be stored is reported with the event
// its cause calls for, the transfer goes on, and the call ends with the file deleted and 1.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "download/event_recorder.h"
#include "download/v_http_download.h"
#include "support/process.h"
#include "support/servers/http_server.h"
#include "support/servers/tiny_tmpfs.h"
#include "support/temp_dir.h"

namespace {

// What one download left behind. The defaults fail ExpectEveryChunkReported, so a report that was
// never written or cannot be parsed does not pass as a result.
struct Outcome {
    int result = -2;
    int chunks = 0;
    int errors = 0;  // events of the expected kind
    int lparam = -1;
    std::string last;
    bool fileLeft = true;
};

class DiskErrors : public ::testing::Test {
protected:
    void SetUp() override {
        // 600000 bytes arrive in more than one chunk, which the checks need to see that the
        // transfer goes on after the first failure. It is also far more than the 64 KiB tmpfs
        // could hold.
        server_.routes().Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(600000, 'z'), "application/octet-stream");
        });
        ASSERT_TRUE(server_.Start()) << server_.error();
    }

    // Runs one download to its end and then reads the events. lparam is that of the last event of
    // the expected kind, and the file is looked for only after Download has returned.
    Outcome Run(const std::string& dest, int expectedEvent) {
        VHttpDownload d;
        EventRecorder events;
        d.callback = &events;
        std::string url = server_.Url("/big");
        Outcome o;
        o.result = d.Download(dest, url);
        o.chunks = events.Count(kDownloadChunk);
        o.errors = events.Count(expectedEvent);
        o.lparam = events.LastLparam(expectedEvent);
        std::string seq = events.Sequence();
        // The sequence is event codes separated by spaces, so this takes the last one. With a
        // single code rfind finds nothing, and npos + 1 wraps to 0, which gives the whole string.
        o.last = seq.substr(seq.rfind(' ') + 1);
        o.fileLeft = access(dest.c_str(), F_OK) == 0;
        return o;
    }

    // The same in a child process whose private tmpfs over `mountDir` is full or read-only.
    Outcome RunOnTmpfs(bool readOnly, int expectedEvent) {
        std::string mountDir = dir_ / "disk";
        mkdir(mountDir.c_str(), 0755);
        std::string report = dir_ / "report";
        // The child's variables do not come back to the test, so the outcome travels as one line
        // of text in a file. That file lies beside the mount, not in it, because the mount is full
        // or read-only.
        int status = testsupport::RunInChild([&] {
            std::string error;
            if (!testservers::MountTinyTmpfs(mountDir, 64 * 1024, error, readOnly)) {
                testsupport::WriteFile(report, "mount: " + error);
                // A failed mount ends the child with 3, and its message is printed by the status
                // check below.
                return 3;
            }
            if (!readOnly) {
                // Fill the disk to the last byte; the download's file can still be created.
                int fd = open((mountDir + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
                std::string block(4096, 'f');
                // Writes until the tmpfs takes no more. A last write may be cut short and still
                // counts as progress; only a result of 0 or less ends the loop.
                while (write(fd, block.data(), block.size()) > 0) {
                }
                close(fd);
            }
            Outcome o = Run(mountDir + "/patch.msu", expectedEvent);
            testsupport::WriteFile(report, std::to_string(o.result) + " " + std::to_string(o.chunks) + " " +
                                               std::to_string(o.errors) + " " + std::to_string(o.lparam) + " " +
                                               o.last + " " + std::to_string(o.fileLeft));
            return 0;
        });
        std::string text = testsupport::ReadFile(report);
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this
        // function returns an Outcome.
        EXPECT_EQ(status, 0) << text;
        Outcome o;
        int fileLeft = 1;
        char last[8] = {};
        // The fields must keep the order in which the child wrote them. %7s leaves room for the
        // terminating zero in the 8 bytes, and the flag goes through an int because sscanf has no
        // conversion for bool.
        sscanf(text.c_str(), "%d %d %d %d %7s %d", &o.result, &o.chunks, &o.errors, &o.lparam, last, &fileLeft);
        o.last = last;
        o.fileLeft = fileLeft != 0;
        return o;
    }

    // The result 1 alone does not tell that nothing was stored; the errors do. Their number must
    // equal the chunks, so reporting only the first failure, or stopping there, would fail.
    void ExpectEveryChunkReported(const Outcome& o, int lparam) {
        EXPECT_EQ(o.result, 1);  // the transfer itself succeeded
        EXPECT_GT(o.chunks, 1);
        EXPECT_EQ(o.errors, o.chunks);
        EXPECT_EQ(o.lparam, lparam);
        EXPECT_EQ(o.last, "1");
        EXPECT_FALSE(o.fileLeft);
    }

    testservers::TestHttpServer server_;
    testsupport::TempDir dir_;
};

TEST_F(DiskErrors, FullDiskReportsEveryChunk) {
    ExpectEveryChunkReported(RunOnTmpfs(false, kDownloadDiskFull), 0);
}

TEST_F(DiskErrors, WriteProtectedDiskReportsEveryChunk) {
    ExpectEveryChunkReported(RunOnTmpfs(true, kDownloadAccessDenied), 0);
}

TEST_F(DiskErrors, OverlongNameReportsEveryChunk) {
    // 300 characters exceed the 255 bytes Linux file systems commonly allow for one name, so
    // opening fails whatever room the disk has and no mount is needed.
    ExpectEveryChunkReported(Run(dir_ / std::string(300, 'n'), kDownloadNameTooLong), 0);
}

TEST_F(DiskErrors, OtherErrorsCarryTheirErrno) {
    // The parent folders do not exist, so the open fails with ENOENT. This event passes the errno
    // in lparam, where the three causes above carry 0.
    ExpectEveryChunkReported(Run(dir_ / "no/such/folder/f", kDownloadOpenFailed), ENOENT);
}

}  // namespace
