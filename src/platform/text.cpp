#include "platform/text.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// Windows' code page 936 is GBK; glibc names it CP936 (GBK plus the euro sign at 0x80).
constexpr const char* kAnsi = "CP936";
constexpr const char* kWide = "UTF-32LE";

// Opening a converter costs more than converting a catalogue title, and catalogues convert
// hundreds of thousands of them: each thread keeps the converters it opened.
class ConverterCache {
public:
    ~ConverterCache() {
        for (const Entry& e : entries_) iconv_close(e.cd);
    }
    // A converter in its initial state, or (iconv_t)-1 when iconv knows no such pair.
    iconv_t Get(const char* to, const char* from) {
        for (const Entry& e : entries_) {
            if (std::strcmp(e.to, to) == 0 && std::strcmp(e.from, from) == 0) {
                iconv(e.cd, nullptr, nullptr, nullptr, nullptr);
                return e.cd;
            }
        }
        iconv_t cd = iconv_open(to, from);
        if (cd != reinterpret_cast<iconv_t>(-1)) entries_.push_back({to, from, cd});
        return cd;
    }

private:
    struct Entry {
        const char* to;  // the callers' constant names
        const char* from;
        iconv_t cd;
    };
    std::vector<Entry> entries_;
};

// Converts with iconv; on an unconvertible input unit, emits `replacement` and skips
// `skip` bytes of input, so a damaged string never stops the conversion.
std::string Convert(const char* to, const char* from, std::string_view in,
                    std::string_view replacement, size_t skip) {
    thread_local ConverterCache converters;
    iconv_t cd = converters.Get(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::string out;
    out.resize(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    size_t used = 0;
    while (srcLeft > 0) {
        char* dst = out.data() + used;
        size_t dstLeft = out.size() - used;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        used = out.size() - dstLeft;
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
        } else {  // EILSEQ or EINVAL (truncated sequence at the end)
            if (out.size() - used < replacement.size()) out.resize(out.size() * 2 + replacement.size());
            std::memcpy(out.data() + used, replacement.data(), replacement.size());
            used += replacement.size();
            size_t n = std::min(skip, srcLeft);
            src += n;
            srcLeft -= n;
        }
    }
    out.resize(used);
    return out;
}

std::string_view AsBytes(std::wstring_view text) {
    static_assert(sizeof(wchar_t) == 4, "wide strings are UTF-32 on this platform");
    return {reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t)};
}

std::wstring FromUtf32(const std::string& bytes) {
    std::wstring out(bytes.size() / 4, L'\0');
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

const std::string kReplacementUtf32("\xFD\xFF\x00\x00", 4);

}  // namespace

// ASCII is the same in GBK, UTF-8 and wide text, and it is nearly all the text the
// program converts (URLs, KB numbers, dates): copying it spares iconv_open per call.
bool IsAscii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

bool IsAscii(std::wstring_view text) {
    for (wchar_t c : text)
        if (c < 0 || c >= 0x80) return false;
    return true;
}

std::string WideToAnsi(std::wstring_view text) {
    if (IsAscii(text)) return std::string(text.begin(), text.end());
    return Convert(kAnsi, kWide, AsBytes(text), "?", 4);
}

std::wstring AnsiToWide(std::string_view text) {
    if (IsAscii(text)) return std::wstring(text.begin(), text.end());
    return FromUtf32(Convert(kWide, kAnsi, text, kReplacementUtf32, 1));
}

std::string WideToUtf8(std::wstring_view text) {
    if (IsAscii(text)) return std::string(text.begin(), text.end());
    return Convert("UTF-8", kWide, AsBytes(text), "?", 4);
}

std::wstring Utf8ToWide(std::string_view text) {
    if (IsAscii(text)) return std::wstring(text.begin(), text.end());
    return FromUtf32(Convert(kWide, "UTF-8", text, kReplacementUtf32, 1));
}

std::string AnsiToUtf8(std::string_view text) { return WideToUtf8(AnsiToWide(text)); }
std::string Utf8ToAnsi(std::string_view text) { return WideToAnsi(Utf8ToWide(text)); }

std::wstring Utf16LeToWide(std::string_view bytes) {
    return FromUtf32(Convert(kWide, "UTF-16LE", bytes, kReplacementUtf32, 2));
}

std::string WideToUtf16Le(std::wstring_view text) { return Convert("UTF-16LE", kWide, AsBytes(text), "?\0", 4); }

std::wstring ToLower(std::wstring_view text) {
    std::wstring out(text);
    for (auto& c : out)
        if (c >= L'A' && c <= L'Z') c = c - L'A' + L'a';
    return out;
}

std::string ToLower(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

wchar_t ToLowerFull(wchar_t c) {
    if (c < 0x80) return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c;
    // The case tables of a UTF-8 locale, made once; C.UTF-8 is built into the C library.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return utf8 ? static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), utf8)) : c;
}

std::wstring ToLowerFull(std::wstring_view text) {
    std::wstring out(text);
    for (auto& c : out) c = ToLowerFull(c);
    return out;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        wchar_t x = a[i], y = b[i];
        if (x >= L'A' && x <= L'Z') x = x - L'A' + L'a';
        if (y >= L'A' && y <= L'Z') y = y - L'A' + L'a';
        if (x != y) return false;
    }
    return true;
}

namespace {
template <typename Char>
std::basic_string<Char> TrimImpl(std::basic_string_view<Char> text) {
    auto blank = [](Char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t b = 0, e = text.size();
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    return std::basic_string<Char>(text.substr(b, e - b));
}
}  // namespace

std::wstring Trim(std::wstring_view text) { return TrimImpl(text); }
std::string Trim(std::string_view text) { return TrimImpl(text); }

}  // namespace platform
