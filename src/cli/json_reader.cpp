/*
 * Parses a JSON text by recursive descent into a tree of values and offers typed lookups on it.
 * One position moves forward through the text; the first character of each value selects the
 * method that reads it, and objects and arrays call back into the same entry with a greater depth.
 * A failure returns false up through every level and keeps the first message, so the caller gets
 * the deepest cause. The lookups treat a missing member and one of the wrong kind alike, so
 * callers need a single test.
 */
#include "cli/json_reader.h"

#include <cmath>
#include <cstdlib>

namespace {

// Bounds the recursion and with it the stack used. The outermost value has depth 0 and depth 64 is
// still accepted, so 65 nested arrays pass and 66 fail.
constexpr int kMaxDepth = 64;

class Reader {
public:
    explicit Reader(const std::string& text) : s_(text) {}

    bool Document(JsonValue& out) {
        if (!Value(out, 0)) return false;
        Space();
        // Only white space may follow the value: "1 2" fails here.
        return pos_ == s_.size() || Fail("text after the value");
    }
    std::string error;

private:
    bool Fail(const char* what) {
        // Outer methods may call this again while the failure travels up; the first message and
        // its offset stay.
        if (error.empty()) error = std::string(what) + " at byte " + std::to_string(pos_);
        return false;
    }
    void Space() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
    }
    bool Literal(const char* word) {
        const std::string w(word);
        // A text that ends inside the word compares unequal, so "tru" fails without reading past
        // the end.
        if (s_.compare(pos_, w.size(), w) != 0) return Fail("unknown word");
        pos_ += w.size();
        return true;
    }

    bool Value(JsonValue& out, int depth) {
        if (depth > kMaxDepth) return Fail("nesting too deep");
        Space();
        if (pos_ >= s_.size()) return Fail("unexpected end");
        const char c = s_[pos_];
        if (c == '{') return Object(out, depth);
        if (c == '[') return Array(out, depth);
        if (c == '"') {
            out.kind = JsonValue::Kind::String;
            return String(out.text);
        }
        if (c == 't' || c == 'f') {
            out.kind = JsonValue::Kind::Bool;
            out.boolean = c == 't';
            return Literal(c == 't' ? "true" : "false");
        }
        if (c == 'n') {
            out.kind = JsonValue::Kind::Null;
            return Literal("null");
        }
        // Any other character ends up here, so a stray letter or a closing bracket is reported as
        // "expected a value".
        return Number(out);
    }

    bool Object(JsonValue& out, int depth) {
        out.kind = JsonValue::Kind::Object;
        ++pos_;
        Space();
        // The empty object is handled before the loop, because the loop demands a member name.
        // That is also why a comma before the closing brace, as in {"a":1,}, is refused.
        if (pos_ < s_.size() && s_[pos_] == '}') return ++pos_, true;
        for (;;) {
            Space();
            std::string name;
            if (pos_ >= s_.size() || s_[pos_] != '"' || !String(name)) return Fail("expected a member name");
            Space();
            if (pos_ >= s_.size() || s_[pos_++] != ':') return Fail("expected ':'");
            // Must come before members[name], which creates the entry. Reading a second value into
            // an existing one would mix the two, since strings and arrays are appended to.
            if (out.members.count(name)) return Fail("a member named twice");
            if (!Value(out.members[name], depth + 1)) return false;
            Space();
            if (pos_ >= s_.size()) return Fail("unexpected end");
            if (s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (s_[pos_] == '}') return ++pos_, true;
            return Fail("expected ',' or '}'");
        }
    }

    bool Array(JsonValue& out, int depth) {
        out.kind = JsonValue::Kind::Array;
        ++pos_;
        Space();
        if (pos_ < s_.size() && s_[pos_] == ']') return ++pos_, true;
        for (;;) {
            out.items.emplace_back();
            // The reference to the last item stays valid during the call: nested values grow their
            // own lists, not this one.
            if (!Value(out.items.back(), depth + 1)) return false;
            Space();
            if (pos_ >= s_.size()) return Fail("unexpected end");
            if (s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (s_[pos_] == ']') return ++pos_, true;
            return Fail("expected ',' or ']'");
        }
    }

    // Writes one code point as one to four bytes. 0x20AC takes the three-byte branch and gives E2
    // 82 AC. The caller passes no surrogates and nothing above 0x10FFFF.
    static void PutUtf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    bool Hex4(uint32_t& value) {
        // Checked once for all four digits, so the loop can index without a test of its own.
        if (pos_ + 4 > s_.size()) return Fail("short \\u escape");
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = s_[pos_++];
            value <<= 4;
            if (c >= '0' && c <= '9') value |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') value |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') value |= static_cast<uint32_t>(c - 'A' + 10);
            else return Fail("bad \\u escape");
        }
        return true;
    }

    // Appends to the given string, which must be empty at the start, and leaves the position after
    // the closing quote. Bytes from 0x80 up are copied unchanged.
    bool String(std::string& out) {
        ++pos_;  // the opening quote
        while (pos_ < s_.size()) {
            const char c = s_[pos_++];
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20) return Fail("control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last byte leaves the loop and is reported as an unterminated
            // string.
            if (pos_ >= s_.size()) break;
            switch (s_[pos_++]) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    uint32_t cp = 0;
                    if (!Hex4(cp)) return false;
                    // Code points above 0xFFFF are escaped as a high and a low half, which must
                    // follow each other directly. D83D and DE00 give 0x10000 + (0x3D << 10) +
                    // 0x200 = 0x1F600.
                    if (cp >= 0xD800 && cp < 0xDC00) {
                        uint32_t low = 0;
                        if (s_.compare(pos_, 2, "\\u") != 0) return Fail("lone surrogate");
                        pos_ += 2;
                        if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return Fail("lone surrogate");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        return Fail("lone surrogate");
                    }
                    PutUtf8(out, cp);
                    break;
                }
                default: return Fail("bad escape");
            }
        }
        return Fail("unterminated string");
    }

    bool Number(JsonValue& out) {
        const size_t start = pos_;
        if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
        auto digits = [this] {
            const size_t from = pos_;
            while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
            return pos_ > from;
        };
        if (!digits()) return Fail("expected a value");
        // The comma expression steps over the point and then demands a digit, so "1." is refused.
        if (pos_ < s_.size() && s_[pos_] == '.' && (++pos_, !digits())) return Fail("bad number");
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
            if (!digits()) return Fail("bad number");
        }
        out.kind = JsonValue::Kind::Number;
        // Converts just the characters checked above; strtod alone would also take forms JSON
        // lacks, such as hex or "inf".
        out.number = std::strtod(s_.substr(start, pos_ - start).c_str(), nullptr);
        // A value too large for a double, such as 1e999, becomes infinite and is refused.
        return std::isfinite(out.number) || Fail("number out of range");
    }

    const std::string& s_;
    size_t pos_ = 0;
};

}  // namespace

const JsonValue* JsonValue::Find(const std::string& name) const {
    if (kind != Kind::Object) return nullptr;
    auto it = members.find(name);
    return it == members.end() ? nullptr : &it->second;
}

std::optional<std::string> JsonValue::Text(const std::string& name) const {
    const JsonValue* value = Find(name);
    if (!value || value->kind != Kind::String) return std::nullopt;
    return value->text;
}

// Judges the value, not its spelling: 3.0 gives 3 and 1e3 gives 1000, while 2.5 gives nullopt. The
// range test also keeps the cast to int64_t defined.
std::optional<int64_t> JsonValue::Integer(const std::string& name) const {
    const JsonValue* value = Find(name);
    if (!value || value->kind != Kind::Number) return std::nullopt;
    // Whole numbers within the range a double holds exactly.
    if (value->number != std::floor(value->number) || std::fabs(value->number) > 9007199254740992.0) return std::nullopt;
    return static_cast<int64_t>(value->number);
}

std::optional<JsonValue> ParseJson(const std::string& text, std::string& error) {
    Reader reader(text);
    JsonValue value;
    // A failed parse may leave a partly filled tree, which is dropped here; `error` is written in
    // this case alone.
    if (!reader.Document(value)) {
        error = reader.error;
        return std::nullopt;
    }
    return value;
}
