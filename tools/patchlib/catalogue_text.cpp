#include "catalogue_text.h"

#include "platform/text.h"

namespace patchlib {
namespace {

// The declaration ends within the first line of a catalogue; a text without one in its
// first part is passed on as it is.
constexpr size_t kHeadLimit = 64 * 1024;
// Text without ASCII is kept back at most this long before it is converted.
constexpr size_t kLongRun = 64 * 1024;

void DeclareAnsi(std::string& head) {
    for (const char* declared : {"encoding=\"UTF-8\"", "encoding=\"utf-8\"", "encoding='UTF-8'", "encoding='utf-8'"}) {
        const std::string_view text(declared);
        if (auto pos = head.find(text); pos != std::string::npos && pos < head.find("?>"))
            head.replace(pos, text.size(), "encoding=\"GBK\"");
    }
}

}  // namespace

bool AnsiCatalogueConverter::Add(std::string_view utf8) {
    if (!ok_) return false;
    pending_.append(utf8);
    // Converted up to the last ASCII byte: no UTF-8 character goes on past one, so the
    // pieces convert to what the whole text converts to.
    size_t cut = pending_.size();
    while (cut > 0 && static_cast<unsigned char>(pending_[cut - 1]) >= 0x80) --cut;
    if (cut == 0 && pending_.size() >= kLongRun) {
        // A long run without ASCII is cut before the first byte of its last character.
        cut = pending_.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(pending_[cut]) & 0xC0) == 0x80) --cut;
        if (cut == 0) cut = pending_.size();
    }
    if (cut == 0) return true;
    Emit(std::string_view(pending_).substr(0, cut));
    pending_.erase(0, cut);
    return ok_;
}

bool AnsiCatalogueConverter::Finish() {
    if (!pending_.empty()) Emit(pending_);
    pending_.clear();
    if (ok_ && !headDone_) {
        DeclareAnsi(head_);
        headDone_ = true;
        ok_ = head_.empty() || sink_(head_);
        head_.clear();
    }
    return ok_;
}

// Passes the conversion on, keeping the text back until the declaration is complete.
void AnsiCatalogueConverter::Emit(std::string_view utf8) {
    if (!ok_) return;
    std::string ansi = platform::Utf8ToAnsi(utf8);
    if (!headDone_) {
        head_ += ansi;
        if (head_.find("?>") == std::string::npos && head_.size() < kHeadLimit) return;
        DeclareAnsi(head_);
        headDone_ = true;
        ansi = std::move(head_);
        head_.clear();
    }
    if (!ansi.empty()) ok_ = sink_(ansi);
}

std::string CatalogueToAnsi(const std::string& utf8Xml) {
    std::string out;
    AnsiCatalogueConverter converter([&out](std::string_view ansi) {
        out += ansi;
        return true;
    });
    constexpr size_t kPiece = 1 << 20;
    for (size_t pos = 0; pos < utf8Xml.size(); pos += kPiece)
        converter.Add(std::string_view(utf8Xml).substr(pos, kPiece));
    converter.Finish();
    return out;
}

}  // namespace patchlib
