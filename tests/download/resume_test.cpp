// A transfer that breaks after data arrived is asked for again from where the file ends,
// against a scripted server that records every Range header it gets.
#include <gtest/gtest.h>
#include <unistd.h>

#include "download/event_recorder.h"
#include "download/v_http_download.h"
#include "platform/sha1_digest.h"
#include "shell/log_writer.h"
#include "support/process.h"
#include "support/servers/raw_server.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testservers::RawHttpServer;

const std::string& Body() {
    static const std::string body = [] {
        std::string b(10000, '\0');
        for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i * 13 + i / 97);
        return b;
    }();
    return body;
}

std::string Sha1(const std::string& bytes) {
    platform::Sha1Digest digest;
    digest.Update(bytes);
    return digest.Hex();
}

// The first 6000 bytes of an answer of `status`, then the connection is closed.
std::string Cut(const std::string& answer) { return answer.substr(0, answer.find("\r\n\r\n") + 4 + 6000); }

TEST(Resume, ABrokenTransferGoesOnFromWhereTheFileEnds) {
    struct Case {
        const char* name;
        RawHttpServer::RequestScript script;
        int result;
        std::vector<std::string> ranges;
        std::string sequence;
        const char* logged;
    } cases[] = {
        {"cut at 60 %, then the rest",
         [](const RawHttpServer::Request& r) -> std::vector<RawHttpServer::Step> {
             const std::string answer = RawHttpServer::RangeAnswer(Body(), r.range);
             return {{r.range.empty() ? Cut(answer) : answer}};
         },
         1, {"", "bytes=6000-"}, "5 13 11 3 4 0", "Transfer broken at 6000 bytes (curl_easy_perform err:18); resuming (1 of 3)."},
        {"no Range support: the whole file again",
         [](const RawHttpServer::Request& r) -> std::vector<RawHttpServer::Step> {
             const std::string answer = RawHttpServer::RangeAnswer(Body(), "");
             return {{r.range.empty() ? Cut(answer) : answer}};
         },
         1, {"", "bytes=6000-"}, "5 13 11 3 4 3 4 0", "The server sent the whole file again (status 200); starting it over."},
        {"the rest cut short too, three times",
         [](const RawHttpServer::Request& r) -> std::vector<RawHttpServer::Step> {
             const std::string answer = RawHttpServer::RangeAnswer(Body(), r.range);
             return {{answer.substr(0, answer.size() - 1000)}};
         },
         0, {"", "bytes=9000-", "bytes=9000-", "bytes=9000-"}, "5 13 11 3 4 25 1", "resuming (3 of 3)."},
        {"an answer that does not start where asked",
         [](const RawHttpServer::Request& r) -> std::vector<RawHttpServer::Step> {
             const std::string answer = RawHttpServer::RangeAnswer(Body(), r.range.empty() ? "" : "bytes=10-");
             return {{r.range.empty() ? Cut(answer) : answer}};
         },
         0, {"", "bytes=6000-"}, "5 13 11 3 4 25 1", "Range answer starts at 10, asked for 6000."},
    };
    testsupport::TempDir dir;
    LogWriter::Instance().Start(dir.wpath() + L"Patchdesk.log");
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawHttpServer server(c.script, 30s);
        ASSERT_TRUE(server.Start());
        VHttpDownload d;
        d.hashBody = true;
        EventRecorder events;
        d.callback = &events;
        std::string url = server.Url("/files/kb.msu");
        const std::string dest = dir / "kb.msu";
        EXPECT_EQ(d.Download(dest, url), c.result);
        EXPECT_EQ(server.Ranges(), c.ranges);
        EXPECT_EQ(events.Sequence(), c.sequence);
        if (c.result == 1) {
            EXPECT_EQ(testsupport::ReadFile(dest), Body());
            // The digest covers the whole file, however it arrived.
            EXPECT_EQ(d.FileDigest(), Sha1(Body()));
        } else {
            EXPECT_NE(access(dest.c_str(), F_OK), 0);
        }
        LogWriter::Instance().Stop();
        EXPECT_NE(testsupport::ReadFile(dir / "Patchdesk.log").find(c.logged), std::string::npos);
        LogWriter::Instance().Start(dir.wpath() + L"Patchdesk.log");
    }
    LogWriter::Instance().Stop();
}

TEST(Resume, NotWithoutDataOrWhenTurnedOff) {
    RawHttpServer server([](const RawHttpServer::Request& r) -> std::vector<RawHttpServer::Step> {
        if (r.path == "/nothing") return {{RawHttpServer::Head(200, "Content-Length: 10000\r\n")}};
        return {{Cut(RawHttpServer::RangeAnswer(Body(), r.range))}};
    }, 30s);
    ASSERT_TRUE(server.Start());
    testsupport::TempDir dir;
    VHttpDownload d;
    std::string url = server.Url("/nothing");
    EXPECT_EQ(d.Download(dir / "a", url), 0);  // nothing arrived: nothing to go on from
    d.resumeAttempts = 0;
    url = server.Url("/cut");
    EXPECT_EQ(d.Download(dir / "b", url), 0);
    EXPECT_EQ(server.Ranges(), (std::vector<std::string>{"", ""}));
}

}  // namespace
