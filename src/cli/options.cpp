/*
 * Sorts arguments into named options and positionals in one pass, stopping at the first error.
 * Flags are stored with an empty value, so Has answers for both kinds; a repeated option keeps its
 * last value.
 */
#include "cli/options.h"

Options::Options(std::set<std::string> valued, std::set<std::string> flags)
    : valued_(std::move(valued)), flags_(std::move(flags)) {
    flags_.insert("help");
}

bool Options::Parse(int argc, char** argv, int first) {
    bool onlyPositional = false;
    for (int i = first; i < argc; ++i) {
        std::string arg = argv[i];
        // Single-dash arguments such as "-h" count as positional, as does everything after a bare
        // "--".
        if (onlyPositional || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            positional_.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyPositional = true;
            continue;
        }
        std::string name = arg.substr(2), value;
        bool inlineValue = false;
        // Split at the first "=": "--name=a=b" has the value "a=b", and "--name=" an empty one.
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        if (flags_.count(name)) {
            if (inlineValue) {
                error_ = "option --" + name + " takes no value";
                return false;
            }
            values_[name] = "";
        } else if (valued_.count(name)) {
            if (!inlineValue) {
                if (i + 1 >= argc) {
                    error_ = "option --" + name + " needs a value";
                    return false;
                }
                // Taken as it stands, even when it begins with "--".
                value = argv[++i];
            }
            values_[name] = value;
        } else {
            error_ = "unknown option --" + name;
            return false;
        }
    }
    return true;
}

std::optional<std::string> Options::Value(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}
