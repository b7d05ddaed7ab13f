#pragma once
// Record text as the catalogue and the database hold it: ANSI (GBK) bytes. The catalogue
// has hundreds of thousands of records whose text is read, compared and stored far more
// often than it is shown, so wide text is made only when a caller asks for it.
#include <string>
#include <string_view>

// Text of one record: a download URL, a KB number, a title.
class AnsiText {
public:
    AnsiText() = default;
    // Wide text, converted as the database stores it (characters GBK lacks become "?").
    AnsiText(std::wstring_view text);
    AnsiText(const std::wstring& text) : AnsiText(std::wstring_view(text)) {}
    AnsiText(const wchar_t* text) : AnsiText(std::wstring_view(text)) {}
    static AnsiText FromAnsi(std::string_view bytes);

    std::wstring Wide() const;
    // Callers that read a field as wide text keep doing so.
    operator std::wstring() const { return Wide(); }
    const std::string& Ansi() const { return bytes_; }
    bool empty() const { return bytes_.empty(); }
    friend bool operator==(const AnsiText&, const AnsiText&) = default;

private:
    std::string bytes_;
};

// One of the few texts that thousands of records repeat (the system and Office name lists,
// the conditions): kept once for the process with its wide form, so records share it and
// reading it costs nothing. Texts are never freed; a process meets a handful of them.
class SharedText {
public:
    SharedText();
    SharedText(std::wstring_view text);
    SharedText(const std::wstring& text) : SharedText(std::wstring_view(text)) {}
    SharedText(const wchar_t* text) : SharedText(std::wstring_view(text)) {}
    static SharedText FromAnsi(std::string_view bytes);

    const std::wstring& Wide() const { return entry_->wide; }
    operator const std::wstring&() const { return entry_->wide; }
    const std::string& Ansi() const { return entry_->ansi; }
    bool empty() const { return entry_->ansi.empty(); }
    // Equal texts are one entry.
    friend bool operator==(const SharedText& a, const SharedText& b) { return a.entry_ == b.entry_; }

    struct Entry {
        std::string ansi;
        std::wstring wide;
    };

private:
    explicit SharedText(const Entry* entry) : entry_(entry) {}
    const Entry* entry_;
};

// The key under which URLs and file names are compared without regard to case (of ASCII
// letters, as they always were): one key for the ANSI bytes and for the wide text.
std::string FoldKey(std::string_view ansi);
// The same into `key`, whose room is reused (a pass over the catalogue allocates nothing).
void FoldKeyInto(std::string_view ansi, std::string& key);
std::string FoldKey(std::wstring_view wide);
