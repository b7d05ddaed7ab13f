#pragma once
// One connection of patchlib serve as cpp-httplib reads and writes it, with the limits the
// library does not keep by itself: the request line and headers must arrive whole within a
// fixed time and size, whatever pace the client sends them at, and nothing after them is
// read, so no request body is ever taken in.
#include <httplib.h>

#include <chrono>
#include <cstddef>

namespace patchlib {

class RequestStream : public httplib::Stream {
public:
    // The request line and headers together.
    static constexpr size_t kHeadLimit = 8192;
    static constexpr std::chrono::seconds kHeadTime{10};
    // How long one write may wait for the client to take more of the answer.
    static constexpr std::chrono::seconds kWriteStall{10};

    explicit RequestStream(int fd);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    int socket() const override { return fd_; }

    // True once any part of an answer went out.
    bool answered() const { return written_ > 0; }

private:
    // Waits, at most until the deadline, for more bytes of the head.
    bool Fill();
    int MillisecondsLeft() const;

    int fd_;
    std::chrono::steady_clock::time_point deadline_;
    char buffer_[4096];
    size_t begin_ = 0, end_ = 0;
    size_t delivered_ = 0;
    int blankLineMatched_ = 0;  // how much of "\r\n\r\n" the last bytes were
    bool headEnded_ = false;
    size_t written_ = 0;
};

}  // namespace patchlib
