#pragma once
// The server behind "patchlib serve": the regular files beneath one folder over plain HTTP,
// for tests and demos. It answers GET and HEAD only (anything else gets 405 before its
// body is read), one request per connection, refuses paths with control characters or
// "..", and never follows a link out of the folder. Each request's head must arrive within
// a bounded time and size (RequestStream), so slow clients cannot hold it up for others.
#include <httplib.h>

#include <string>

namespace patchlib {

class LibraryServer : public httplib::Server {
public:
    LibraryServer();
    ~LibraryServer() override;

    // False with `error` when the folder cannot be served.
    bool Open(const std::string& folder, std::string& error);

private:
    bool process_and_close_socket(int sock) override;
    void Answer(const httplib::Request& req, httplib::Response& res) const;

    int root_ = -1;
};

// A request path as the request log shows it: printable ASCII as it is, every other byte
// (and the backslash) as \xNN, so that no path can start a line or reach the terminal as
// a control sequence.
std::string EscapedForLog(const std::string& text);

}  // namespace patchlib
