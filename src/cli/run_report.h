#pragma once
// The outcome of a sync, download or install for monitoring: with --format json the
// command's text goes to stderr, and stdout carries exactly one JSON object once the
// command ends, whatever the outcome:
//   {"command":"download","exit":1,"duration_ms":5230,"error":null,
//    "downloaded":3,"failed":1,...,"failures":[{"file":"...","reason":"..."}]}
// "error" is the message of a failure that ended the command early (it is also printed
// on stderr), null otherwise; "failures" lists the files that failed, with their reasons.
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

struct SpaceRefusal;

class RunReport {
public:
    RunReport(std::string command, bool json);

    bool Json() const { return json_; }
    // Where the command's text for people goes: stdout, or stderr when stdout is JSON.
    std::FILE* Text() const { return json_ ? stderr : stdout; }

    // Fields in the order given; setting a name again replaces its value.
    void Count(const std::string& name, long long value);
    void Flag(const std::string& name, bool value);
    void Text(const std::string& name, const std::wstring& value);
    // A value already written as JSON (an array, an object, null).
    void Raw(const std::string& name, std::string json);
    void AddFailure(const std::wstring& file, const std::wstring& reason);

    // Prints "patchdesk-cli: <message>" on stderr, records it as the error and ends: 1.
    int Fail(const std::string& message);
    // Ends the command with `status`: writes the JSON object when asked for; returns status.
    int Finish(int status);

private:
    void Set(const std::string& name, std::string json);

    std::string command_;
    bool json_;
    std::chrono::steady_clock::time_point started_;
    std::vector<std::pair<std::string, std::string>> fields_;
    std::vector<std::pair<std::wstring, std::wstring>> failures_;
    std::string error_;
};

// Ends a download or a copy that stopped for lack of disk space: the JSON object's
// "disk_space" ({"folder","free_bytes","needed_bytes","file_bytes","pending_bytes",
// "reserve_bytes","missing_bytes","files"}) and the message "not enough disk space in …;
// 3 patches not <notDone>" as the error. Returns 1.
int FailForSpace(RunReport& report, const SpaceRefusal& refusal, const std::string& notDone);

// Reads --format: "text" (the default) or "json"; false with `error` set otherwise.
bool ParseReportFormat(const std::string& value, bool& json, std::string& error);
