/*
 * Gathers a command's outcome while it runs and prints it as one JSON object at the end. The typed
 * setters turn their values into JSON text and store it through Set, so Finish only joins the
 * pieces. Fail ends in Finish too, so a command must return through exactly one of them or the
 * object is printed twice. Without JSON the collected fields go unused and just the status passes
 * through.
 */
#include "cli/run_report.h"

#include "cli/cli_session.h"
#include "cli/json_text.h"
#include "download/disk_space.h"
#include "platform/text.h"

// steady_clock never jumps, so setting the system time during a run cannot distort duration_ms.
RunReport::RunReport(std::string command, bool json)
    : command_(std::move(command)), json_(json), started_(std::chrono::steady_clock::now()) {}

// Replacing in place keeps the position of the first setting. The value must already be valid
// JSON, and the name is later written without escaping.
void RunReport::Set(const std::string& name, std::string json) {
    for (auto& field : fields_) {
        if (field.first == name) {
            field.second = std::move(json);
            return;
        }
    }
    fields_.emplace_back(name, std::move(json));
}

void RunReport::Count(const std::string& name, long long value) { Set(name, std::to_string(value)); }

void RunReport::Flag(const std::string& name, bool value) { Set(name, value ? "true" : "false"); }

void RunReport::Text(const std::string& name, const std::wstring& value) { Set(name, JsonString(value)); }

void RunReport::Raw(const std::string& name, std::string json) { Set(name, std::move(json)); }

void RunReport::AddFailure(const std::wstring& file, const std::wstring& reason) { failures_.emplace_back(file, reason); }

int RunReport::Fail(const std::string& message) {
    error_ = message;
    // The leading :: picks the free function; without it the member would call itself.
    return Finish(::Fail(message));
}

int RunReport::Finish(int status) {
    if (!json_) return status;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_);
    std::string json = "{\"command\":" + JsonString(platform::Utf8ToWide(command_)) + ",\"exit\":" +
                       std::to_string(status) + ",\"duration_ms\":" + std::to_string(ms.count()) + ",\"error\":" +
                       (error_.empty() ? "null" : JsonString(platform::Utf8ToWide(error_)));
    // A field named like one of the keys written directly, such as "exit" or "failures", would
    // appear twice in the object.
    for (const auto& [name, value] : fields_) json += ",\"" + name + "\":" + value;
    json += ",\"failures\":[";
    for (size_t i = 0; i < failures_.size(); ++i) {
        json += (i ? ",{\"file\":" : "{\"file\":") + JsonString(failures_[i].first) +
                ",\"reason\":" + JsonString(failures_[i].second) + "}";
    }
    json += "]}\n";
    std::fwrite(json.data(), 1, json.size(), stdout);
    std::fflush(stdout);
    return status;
}

int FailForSpace(RunReport& report, const SpaceRefusal& refusal, const std::string& notDone) {
    const DiskShortage& s = refusal.shortage;
    // Each piece brings its own leading comma, so it can only follow another member: a value of 5
    // for "free_bytes" gives ,"free_bytes":5.
    auto bytes = [](const char* name, uint64_t value) { return std::string(",\"") + name + "\":" + std::to_string(value); };
    report.Raw("disk_space", "{\"folder\":" + JsonString(s.folder) + bytes("free_bytes", s.free) +
                                 bytes("needed_bytes", s.Needed()) + bytes("file_bytes", s.file) +
                                 bytes("pending_bytes", s.pending) + bytes("reserve_bytes", s.reserve) +
                                 bytes("missing_bytes", s.Missing()) + bytes("files", static_cast<uint64_t>(refusal.files)) + "}");
    // A count of 1 gives "1 patch", 3 gives "3 patches"; with notDone "copied" the message ends in
    // "3 patches not copied".
    const std::string count = std::to_string(refusal.files) + (refusal.files == 1 ? " patch" : " patches");
    return report.Fail(DiskShortageText(s) + "; " + count + " not " + notDone);
}

bool ParseReportFormat(const std::string& value, bool& json, std::string& error) {
    if (value == "json" || value == "text") {
        // A refused value leaves json as the caller set it.
        json = value == "json";
        return true;
    }
    error = "--format takes text or json, not '" + value + "'";
    return false;
}
