#include "patchdb/record_text.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/text.h"

AnsiText::AnsiText(std::wstring_view text) : bytes_(platform::WideToAnsi(text)) {}

AnsiText AnsiText::FromAnsi(std::string_view bytes) {
    AnsiText text;
    text.bytes_.assign(bytes);
    return text;
}

std::wstring AnsiText::Wide() const { return platform::AnsiToWide(bytes_); }

namespace {

// The process's shared texts by their bytes. Entries never move or die, so records read
// them without the lock; only finding or adding one takes it.
class SharedTexts {
public:
    const SharedText::Entry* Find(std::string_view ansi) {
        std::lock_guard lock(mutex_);
        if (auto it = entries_.find(ansi); it != entries_.end()) return it->second.get();
        auto entry = std::make_unique<SharedText::Entry>(SharedText::Entry{std::string(ansi), platform::AnsiToWide(ansi)});
        const SharedText::Entry* added = entry.get();
        entries_.emplace(added->ansi, std::move(entry));
        return added;
    }

private:
    std::mutex mutex_;
    std::unordered_map<std::string_view, std::unique_ptr<SharedText::Entry>> entries_;
};

SharedTexts& Texts() {
    static SharedTexts* texts = new SharedTexts;  // records may outlive static destruction
    return *texts;
}

}  // namespace

SharedText::SharedText() {
    static const Entry* const empty = Texts().Find({});
    entry_ = empty;
}

SharedText::SharedText(std::wstring_view text) : entry_(Texts().Find(platform::WideToAnsi(text))) {}

SharedText SharedText::FromAnsi(std::string_view bytes) {
    if (bytes.empty()) return SharedText();
    return SharedText(Texts().Find(bytes));
}

namespace {

// ASCII is the same in every encoding; other text is keyed by its UTF-8 form.
template <typename Char>
bool FoldAscii(std::basic_string_view<Char> text, std::string& key) {
    key.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<uint32_t>(text[i]);
        if (c >= 0x80) return false;
        key[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return true;
}

}  // namespace

std::string FoldKey(std::string_view ansi) {
    std::string key;
    FoldKeyInto(ansi, key);
    return key;
}

void FoldKeyInto(std::string_view ansi, std::string& key) {
    if (!FoldAscii(ansi, key)) key = FoldKey(platform::AnsiToWide(ansi));
}

std::string FoldKey(std::wstring_view wide) {
    std::string key;
    if (FoldAscii(wide, key)) return key;
    return platform::WideToUtf8(platform::ToLower(wide));
}
