#pragma once
// The process-wide log. Callers format one line and hand it over; a background thread
// appends the queued lines to the log file in batches, opening and closing the file per
// batch so it can be read or copied while the program runs. Another process of the same
// user may switch this process's log off and on through the named switch
// "BFD88F2D-0990-4de4-AD0F-764F5894389A-<pid>" (platform/named_flag.h).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/named_flag.h"

// When the file rotates and how long a message may be. Patchdesk's lines carry the caller's
// tag and line number (Write); Webpane's have the time only (WriteMessage: callers put their
// tag into the message), cut to 499 characters, and its file rotates at 512 KiB.
struct LogFormat {
    uint64_t rotateSize = 1048576;
    size_t maxMessageChars = 0;  // 0: no cut

    static LogFormat Patchdesk() { return {}; }
    static LogFormat Webpane() { return {524288, 499}; }
};

class LogWriter {
public:
    static LogWriter& Instance();

    LogWriter() = default;
    ~LogWriter();
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // Rotates a log of the format's rotation size or more to path + "0", then starts the
    // writer thread.
    bool Start(const std::wstring& path, const LogFormat& format = LogFormat::Patchdesk());
    // Tag is the caller's "Class::Method", line a fixed number or __LINE__.
    void Write(const char* tag, int line, const char* format, ...) __attribute__((format(printf, 4, 5)));
    // An untagged line (Webpane's format): the message is cut to the format's length.
    void WriteMessage(const std::wstring& message);
    // Writes every line queued so far, then ends the writer thread.
    bool Stop();

    static std::string EnabledSwitchName(int pid);
    static constexpr uint64_t kRotateSize = 1048576;

private:
    // Lines are taken only while the writer runs and the log switch, if it could be made, is on.
    bool Active() const { return running_ && (!enabled_ || enabled_->IsSet()); }
    void Run();
    void Enqueue(const std::string& tagPart, std::string message);

    std::wstring path_;
    LogFormat format_;
    std::optional<platform::NamedFlag> enabled_;
    std::mutex lock_;
    std::condition_variable dataEvent_;
    bool dataSignalled_ = false;
    bool stop_ = false;
    std::atomic<bool> running_{false};
    std::vector<std::string> queue_;
    std::thread thread_;
};

// Logs through the process-wide writer: NUV_LOG("Class::Method", __LINE__, "fmt", args...).
#define NUV_LOG(tag, line, ...) ::LogWriter::Instance().Write((tag), (line), __VA_ARGS__)
