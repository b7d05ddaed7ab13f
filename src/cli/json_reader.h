#pragma once
// A strict reader of the JSON this program writes and reads back: request lists and the
// nightly job's results. Numbers are kept as integers where they are whole; nesting and
// size are bounded, since the files may come from another machine.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;  // UTF-8
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;

    // The member `name` of an object; nullptr when missing or this is no object.
    const JsonValue* Find(const std::string& name) const;
    // The member as text or as a whole number; nullopt when missing or of another kind.
    std::optional<std::string> Text(const std::string& name) const;
    std::optional<int64_t> Integer(const std::string& name) const;
};

// Parses the whole of `text`; nullopt with `error` (and the byte offset) when it is no
// single JSON value.
std::optional<JsonValue> ParseJson(const std::string& text, std::string& error);
