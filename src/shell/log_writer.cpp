#include "shell/log_writer.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "platform/data_folder.h"
#include "platform/files.h"
#include "platform/folder.h"
#include "platform/text.h"

namespace {

// Control characters are written as "\xNN": a message that carries text from outside (a
// page address, a file name) can neither forge a line of its own nor reach a terminal that
// shows the log with escape sequences.
std::string EscapeControls(std::string text) {
    static constexpr char kHex[] = "0123456789abcdef";
    size_t controls = 0;
    for (unsigned char c : text) controls += c < 0x20 || c == 0x7f;
    if (controls == 0) return text;
    std::string out;
    out.reserve(text.size() + controls * 3);
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

LogWriter& LogWriter::Instance() {
    static LogWriter writer;
    return writer;
}

LogWriter::~LogWriter() {
    if (thread_.joinable()) Stop();
}

std::string LogWriter::EnabledSwitchName(int pid) {
    return "BFD88F2D-0990-4de4-AD0F-764F5894389A-" + std::to_string(pid);
}

bool LogWriter::Start(const std::wstring& path, const LogFormat& format) {
    path_ = path;
    format_ = format;
    // Rotation happens here only, once per run.
    std::wstring name;
    platform::Folder folder = platform::OpenFolderOf(path, &name);
    if (auto size = folder.RegularFileSize(name); size && *size >= format.rotateSize) folder.Replace(name, name + L"0");
    // Without the switch (no private runtime folder, said on the debug output) the log
    // still runs; it just cannot be switched off from outside.
    enabled_ = platform::NamedFlag::CreateOrOpen(EnabledSwitchName(getpid()));
    {
        std::lock_guard<std::mutex> guard(lock_);
        stop_ = false;
        dataSignalled_ = false;
    }
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    running_ = true;
    return true;
}

void LogWriter::Write(const char* tag, int line, const char* format, ...) {
    if (!Active()) return;

    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string message;
    if (needed > 0) {
        message.resize(static_cast<size_t>(needed));
        std::vsnprintf(message.data(), message.size() + 1, format, args);
    }
    va_end(args);

    char tagPart[300];
    std::snprintf(tagPart, sizeof tagPart, "[%s,%d]", tag, line);
    Enqueue(tagPart, std::move(message));
}

void LogWriter::WriteMessage(const std::wstring& message) {
    if (!Active()) return;
    std::wstring_view text = message;
    if (format_.maxMessageChars && text.size() > format_.maxMessageChars) text = text.substr(0, format_.maxMessageChars);
    Enqueue("", platform::WideToAnsi(text));
}

void LogWriter::Enqueue(const std::string& tagPart, std::string message) {
    timeval tv;
    gettimeofday(&tv, nullptr);
    tm local;
    localtime_r(&tv.tv_sec, &local);
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "%d-%d-%d %02d:%02d:%02d %03d  ", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(tv.tv_usec / 1000));
    std::string text = prefix + EscapeControls(tagPart + message);

    {
        std::lock_guard<std::mutex> guard(lock_);
        if (stop_) return;  // lines after Stop are never written
        queue_.push_back(std::move(text));
        dataSignalled_ = true;
    }
    dataEvent_.notify_one();
}

void LogWriter::Run() {
    std::vector<std::string> batch;
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(lock_);
            dataEvent_.wait(guard, [this] { return dataSignalled_ || (stop_ && queue_.empty()); });
            batch.swap(queue_);  // the whole backlog at once
            dataSignalled_ = false;
            if (batch.empty() && stop_) return;
        }
        if (batch.empty()) continue;
        // Never through a link planted in place of the log or of a folder on its way: its
        // lines would land in the target. The folder is opened anew for each batch, as the file.
        std::wstring name;
        int fd = platform::OpenFolderOf(path_, &name).OpenForAppend(name, platform::NewFileMode());
        if (fd >= 0) {
            std::string text;
            for (const auto& line : batch) text += line + "\r\n";
            platform::WriteAllTo(fd, text.data(), text.size());
            close(fd);
        }
        // A file that cannot be opened loses this batch; the next one tries again.
        batch.clear();
    }
}

bool LogWriter::Stop() {
    if (!thread_.joinable()) return false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        stop_ = true;
        dataSignalled_ = true;
    }
    dataEvent_.notify_one();
    thread_.join();
    running_ = false;
    return true;
}
