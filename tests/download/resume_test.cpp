// A transfer that breaks after data arrived is asked for again from where the file ends,
// only for the version of the file it began with, against scripted servers that record
// every Range and If-Range header they get, keep their file or replace it in between.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <memory>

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

// Another version of the file, of the same length: only its validator tells them apart.
const std::string& Changed() {
    static const std::string body = [] {
        std::string b = Body();
        for (size_t i = 0; i < b.size(); i += 3) b[i] = static_cast<char>(b[i] ^ 0x5a);
        return b;
    }();
    return body;
}

// The first 6000 bytes of an answer of `status`, then the connection is closed.
std::string Cut(const std::string& answer) { return answer.substr(0, answer.find("\r\n\r\n") + 4 + 6000); }

constexpr char kDate[] = "Tue, 01 Apr 2025 08:00:00 GMT";

// What a server holds: a body and the header that names its version ("ETag", "Last-Modified"
// or none).
struct Version {
    const std::string& body;
    std::string header, value;
    std::string Headers() const { return header.empty() ? "" : header + ": " + value + "\r\n"; }
};

// Serves `first` to the first request, cut after 6000 bytes, and `later` whole to every
// further request: the file was replaced in between when they differ. A range is sent
// only while If-Range (when asked) still names what the server holds, as a well-behaved
// server does; one that ignores If-Range sends the range of whatever it holds.
RawHttpServer::RequestScript Serving(Version first, Version later, bool honoursIfRange = true) {
    auto served = std::make_shared<std::atomic<int>>(0);
    return [=](const RawHttpServer::Request& r) -> std::vector<RawHttpServer::Step> {
        if ((*served)++ == 0) return {{Cut(RawHttpServer::RangeAnswer(first.body, r.range, first.Headers()))}};
        const bool stale = honoursIfRange && !r.ifRange.empty() && r.ifRange != later.value;
        return {{RawHttpServer::RangeAnswer(later.body, stale ? "" : r.range, later.Headers())}};
    };
}

TEST(Resume, ABrokenTransferGoesOnOnlyWithTheVersionItBegan) {
    const Version v1{Body(), "ETag", "\"v1\""}, v2{Changed(), "ETag", "\"v2\""};
    const std::string etag = v1.Headers();
    struct Case {
        const char* name;
        RawHttpServer::RequestScript script;
        int result;
        std::vector<std::string> ranges, ifRanges;
        const std::string* body;  // what the file holds afterwards
        std::string sequence;
        const char* logged;
    } cases[] = {
        {"cut at 60 %, then the rest of the same version", Serving(v1, v1), 1, {"", "bytes=6000-"}, {"", "\"v1\""}, &Body(),
         "5 13 11 3 4 0", "Transfer broken at 6000 bytes (curl_easy_perform err:18); resuming (1 of 3)."},
        {"Last-Modified names the version when there is no ETag",
         Serving({Body(), "Last-Modified", kDate}, {Body(), "Last-Modified", kDate}), 1, {"", "bytes=6000-"}, {"", kDate},
         &Body(), "5 13 11 3 4 0", "resuming (1 of 3)."},
        {"replaced in between: the new version comes whole and the file starts over", Serving(v1, v2), 1,
         {"", "bytes=6000-"}, {"", "\"v1\""}, &Changed(), "5 13 11 3 4 3 4 0",
         "The server sent the whole file again (status 200); starting it over."},
        {"no validator: no Range, the file starts over", Serving({Body(), "", ""}, {Changed(), "", ""}), 1, {"", ""}, {"", ""},
         &Changed(), "5 13 11 3 4 3 4 0",
         "Transfer broken at 6000 bytes (curl_easy_perform err:18); no validator to resume with, starting over (1 of 3)."},
        {"a weak ETag is no validator", Serving({Body(), "ETag", "W/\"v1\""}, {Body(), "ETag", "W/\"v1\""}), 1, {"", ""},
         {"", ""}, &Body(), "5 13 11 3 4 3 4 0", "no validator to resume with, starting over (1 of 3)."},
        {"If-Range ignored: the range of another version is refused", Serving(v1, v2, false), 0, {"", "bytes=6000-"},
         {"", "\"v1\""}, nullptr, "5 13 11 3 4 25 1", "Range answer is of another version of the file (\"v2\", length 10000"},
        {"If-Range ignored, no validator in the answer: another length is refused",
         [etag](const RawHttpServer::Request& r) -> std::vector<RawHttpServer::Step> {
             if (r.range.empty()) return {{Cut(RawHttpServer::RangeAnswer(Body(), "", etag))}};
             return {{RawHttpServer::RangeAnswer(Body() + "more", r.range)}};
         },
         0, {"", "bytes=6000-"}, {"", "\"v1\""}, nullptr, "5 13 11 3 4 25 1", "length 10004; asked for \"v1\", length 10000)."},
        {"no Range support: the whole file again",
         [etag](const RawHttpServer::Request& r) -> std::vector<RawHttpServer::Step> {
             const std::string answer = RawHttpServer::RangeAnswer(Body(), "", etag);
             return {{r.range.empty() ? Cut(answer) : answer}};
         },
         1, {"", "bytes=6000-"}, {"", "\"v1\""}, &Body(), "5 13 11 3 4 3 4 0",
         "The server sent the whole file again (status 200); starting it over."},
        {"the rest cut short too, three times",
         [etag](const RawHttpServer::Request& r) -> std::vector<RawHttpServer::Step> {
             const std::string answer = RawHttpServer::RangeAnswer(Body(), r.range, etag);
             return {{answer.substr(0, answer.size() - 1000)}};
         },
         0, {"", "bytes=9000-", "bytes=9000-", "bytes=9000-"}, {"", "\"v1\"", "\"v1\"", "\"v1\""}, nullptr,
         "5 13 11 3 4 25 1", "resuming (3 of 3)."},
        {"an answer that does not start where asked",
         [etag](const RawHttpServer::Request& r) -> std::vector<RawHttpServer::Step> {
             const std::string answer = RawHttpServer::RangeAnswer(Body(), r.range.empty() ? "" : "bytes=10-", etag);
             return {{r.range.empty() ? Cut(answer) : answer}};
         },
         0, {"", "bytes=6000-"}, {"", "\"v1\""}, nullptr, "5 13 11 3 4 25 1", "Range answer starts at 10, asked for 6000."},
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
        EXPECT_EQ(server.IfRanges(), c.ifRanges);
        EXPECT_EQ(events.Sequence(), c.sequence);
        if (c.body) {
            EXPECT_TRUE(testsupport::ReadFile(dest) == *c.body) << "the file is not the version expected";
            // The digest covers the whole file, however it arrived.
            EXPECT_EQ(d.FileDigest(), Sha1(*c.body));
        } else {
            EXPECT_NE(access(dest.c_str(), F_OK), 0);
        }
        LogWriter::Instance().Stop();
        EXPECT_NE(testsupport::ReadFile(dir / "Patchdesk.log").find(c.logged), std::string::npos) << c.logged;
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
