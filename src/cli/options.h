#pragma once
// A small command-line parser: "--name value", "--name=value" and "--flag" options and
// positional arguments, with a clear message for anything it does not know.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class Options {
public:
    // valued: options that take a value; flags: options that take none.
    Options(std::set<std::string> valued, std::set<std::string> flags);
    // False with error() set for an unknown option or a missing value.
    bool Parse(int argc, char** argv, int first);

    bool Has(const std::string& name) const { return values_.count(name) > 0; }
    std::optional<std::string> Value(const std::string& name) const;
    const std::vector<std::string>& Positional() const { return positional_; }
    const std::string& error() const { return error_; }

private:
    std::set<std::string> valued_, flags_;
    std::map<std::string, std::string> values_;
    std::vector<std::string> positional_;
    std::string error_;
};
