#pragma once
// Terminal output: whether a stream is a terminal, display widths of CJK text, and a
// progress line redrawn in place.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace term {

bool IsTerminal(std::FILE* stream);
// Columns of the terminal on stdout; 80 when unknown.
int Width();
// Columns a text takes: two for East Asian wide characters, one otherwise.
size_t DisplayWidth(std::wstring_view text);
// Cut to at most `columns` columns, ending with "…" when cut; padded with spaces to
// exactly `columns` when pad is set.
std::wstring Fit(std::wstring_view text, size_t columns, bool pad = false);

void Print(std::FILE* stream, std::wstring_view text);
// A text from outside (the catalogue) made safe to show: its control characters (C0, DEL
// and C1), which would move the cursor, clear the screen or retitle the window, become "?".
bool IsControl(wchar_t c);
std::wstring Printable(std::wstring text);

// "512 KB", "12.3 MB", "1.2 GB".
std::wstring HumanSize(int64_t bytes);

// One line of changing text drawn over itself on a terminal, at most every 100 ms unless
// forced.
class LiveLine {
public:
    explicit LiveLine(std::FILE* stream) : stream_(stream) {}
    void Show(std::wstring_view text, bool force = false);
    // Wipes the line, so that ordinary output starts on a clean line.
    void Clear();

private:
    std::FILE* stream_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_{};
};

// "label [#####.....] 12/100" drawn over itself on a terminal, at most every 50 ms and
// always for the last step.
class ProgressLine {
public:
    explicit ProgressLine(std::FILE* stream) : stream_(stream) {}
    void Update(std::wstring_view label, long long current, long long total);
    // Ends the line, if one is drawn.
    void Finish();
    bool Active() const { return active_; }

private:
    std::FILE* stream_;
    bool active_ = false;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace term
