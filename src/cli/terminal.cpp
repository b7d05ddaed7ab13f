/*
 * Measures and cuts wide text by terminal columns, writes it as UTF-8, and redraws a single line
 * in place. ProgressLine and LiveLine both go back to the line's start with "\r", write, and erase
 * the rest of the line. Each keeps a drawn flag and the time of its last drawing to skip redraws
 * that come too soon. Call Finish or Clear before ordinary output, which would otherwise land on
 * the drawn line.
 */
#include "cli/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cwchar>

#include "platform/text.h"

namespace term {

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

int Width() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    return 80;
}

namespace {
bool Wide(wchar_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}
}  // namespace

size_t DisplayWidth(std::wstring_view text) {
    size_t w = 0;
    for (wchar_t c : text) w += Wide(c) ? 2 : 1;
    return w;
}

std::wstring Fit(std::wstring_view text, size_t columns, bool pad) {
    std::wstring out;
    size_t used = 0;
    // With columns 0 a non-empty text takes neither branch and gives an empty result, so the
    // unsigned columns - 1 below cannot wrap around.
    if (DisplayWidth(text) <= columns) {
        out = text;
        used = DisplayWidth(text);
    } else if (columns > 0) {
        for (wchar_t c : text) {
            size_t w = Wide(c) ? 2 : 1;
            // One column stays reserved for the "…". Three wide characters cut to 4 columns: the
            // first takes 2, the second would make 4 > 3, so the result is one character and "…",
            // 3 columns, and pad adds one space.
            if (used + w > columns - 1) break;
            out.push_back(c);
            used += w;
        }
        out.push_back(L'…');
        ++used;
    }
    if (pad && used < columns) out.append(columns - used, L' ');
    return out;
}

bool IsControl(wchar_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

std::wstring Printable(std::wstring text) {
    for (auto& c : text)
        if (IsControl(c)) c = L'?';
    return text;
}

void Print(std::FILE* stream, std::wstring_view text) {
    const std::string utf8 = platform::WideToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
}

void ProgressLine::Update(std::wstring_view label, long long current, long long total) {
    const auto now = std::chrono::steady_clock::now();
    const bool last = total > 0 && current >= total;
    // The first and the last step ignore the interval, so a fast run does not stop on an outdated
    // count. With total 0 no step counts as the last.
    if (active_ && !last && now - last_ < std::chrono::milliseconds(50)) return;
    last_ = now;
    active_ = true;
    constexpr int kBar = 30;
    // Capping current at total keeps filled within the 30 cells; beyond them kBar - filled would
    // turn negative and become a huge string length. 12 of 100 gives 360 / 100 = 3 cells.
    const int filled = total > 0 ? static_cast<int>(kBar * std::min(current, total) / total) : 0;
    std::wstring line = L"\r";
    line += label;
    line += L" [" + std::wstring(filled, L'#') + std::wstring(kBar - filled, L'.') + L"] ";
    line += std::to_wstring(current) + L"/" + std::to_wstring(total);
    line += L"\x1b[K";  // clear what a longer earlier line left
    Print(stream_, line);
    std::fflush(stream_);
}

void ProgressLine::Finish() {
    if (!active_) return;
    std::fputc('\n', stream_);
    std::fflush(stream_);
    active_ = false;
}

}  // namespace term

namespace term {

// Below 1 MB the value is rounded to whole KB, so 300 bytes read "0 KB".
std::wstring HumanSize(int64_t bytes) {
    wchar_t text[32];
    if (bytes >= 1024LL * 1024 * 1024)
        std::swprintf(text, 32, L"%.1f GB", static_cast<double>(bytes) / (1024.0 * 1024 * 1024));
    else if (bytes >= 1024 * 1024)
        std::swprintf(text, 32, L"%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024));
    else
        std::swprintf(text, 32, L"%.0f KB", static_cast<double>(bytes) / 1024.0);
    return text;
}

void LiveLine::Show(std::wstring_view text, bool force) {
    const auto now = std::chrono::steady_clock::now();
    if (shown_ && !force && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    shown_ = true;
    // One column less than the terminal has, 79 of 80: a line that wrapped would leave "\r" at the
    // start of its second row, and the first would stay on screen.
    Print(stream_, L"\r" + Fit(text, static_cast<size_t>(std::max(Width() - 1, 20))) + L"\x1b[K");
    std::fflush(stream_);
}

void LiveLine::Clear() {
    if (!shown_) return;
    Print(stream_, L"\r\x1b[K");
    std::fflush(stream_);
    shown_ = false;
}

}  // namespace term
