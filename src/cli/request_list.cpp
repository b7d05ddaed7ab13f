/*
 * Builds, writes and reads the list of wanted patches that travels between machines as JSON.
 * Export runs from the loaded catalogue and the patch database through CollectRequests to
 * RequestListJson; the receiving side parses the file with ReadRequestList and maps it to its own
 * records with RecordsOfRequests. The address is the only key on the way back: KB number, file
 * name and size are carried along but not matched. The catalogue must be loaded before collecting
 * or resolving, since both read patchdb::PatchList().
 */
#include "cli/request_list.h"

#include <ctime>
#include <unordered_set>

#include "cli/json_reader.h"
#include "cli/json_text.h"
#include "cli/record_selection.h"
#include "patchdb/patch_list.h"
#include "patchdb/patch_queries.h"
#include "platform/files.h"
#include "platform/text.h"
#include "shell/nuv_global_config.h"

namespace {

constexpr char kFormat[] = "patchdesk-requests";
// 64 << 20 is 67,108,864 bytes, the size bound handed to ReadWholeFile for a list.
constexpr uint64_t kMaxListBytes = 64u << 20;

}  // namespace

std::vector<PatchRequest> CollectRequests() {
    std::vector<PatchRequest> requests;
    for (const auto& record : patchdb::PatchList()) {
        // A hidden record is left out even when an endpoint asked for it.
        if (!(record->Category & kCategoryRequested) || (record->Category & kCategoryHidden) ||
            (record->State & kStateDownloaded))
            continue;
        requests.push_back({platform::WideToUtf8(record->DownURL.Wide()),
                            record->KB ? platform::WideToUtf8(record->KB->KBID.Wide()) : std::string(),
                            platform::WideToUtf8(record->FileName()), record->Size});
    }
    std::vector<std::wstring> unknown;
    patchdb::GetUnknownUrls(NuvGlobalConfig::Instance().LocalDbPath(), unknown);
    for (const std::wstring& url : unknown) {
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole address serves
        // as the file name; an address ending in a slash gives an empty name.
        const size_t slash = url.rfind(L'/');
        requests.push_back({platform::WideToUtf8(url), {}, platform::WideToUtf8(url.substr(slash + 1)), 0});
    }
    return requests;
}

std::string RequestListJson(const std::vector<PatchRequest>& requests) {
    std::string json = "{\"format\":\"" + std::string(kFormat) + "\",\"version\":1,\"created\":" +
                       std::to_string(static_cast<long long>(std::time(nullptr))) + ",\"requests\":[";
    for (size_t i = 0; i < requests.size(); ++i) {
        const PatchRequest& r = requests[i];
        json += i ? ",\n " : "\n ";
        // An empty KB number and a size of 0 or less are written as null, not as "" or 0.
        json += "{\"url\":" + JsonString(platform::Utf8ToWide(r.url)) +
                ",\"kb\":" + (r.kb.empty() ? "null" : JsonString(platform::Utf8ToWide(r.kb))) +
                ",\"file\":" + JsonString(platform::Utf8ToWide(r.file)) +
                ",\"size\":" + (r.size > 0 ? std::to_string(r.size) : "null") + "}";
    }
    json += requests.empty() ? "]}\n" : "\n]}\n";
    return json;
}

bool ReadRequestList(const std::string& path, std::vector<PatchRequest>& requests, std::string& error) {
    auto text = platform::ReadWholeFile(platform::Utf8ToWide(path), kMaxListBytes);
    if (!text) {
        error = "cannot read the request list " + path;
        return false;
    }
    std::string parseError;
    std::optional<JsonValue> list = ParseJson(*text, parseError);
    if (!list) {
        error = path + " is no JSON file: " + parseError;
        return false;
    }
    const JsonValue* items = list->Find("requests");
    if (list->Text("format") != kFormat || !items || items->kind != JsonValue::Kind::Array) {
        error = path + " is no request list of patchdesk-cli ('patchdesk-cli requests export' writes one)";
        return false;
    }
    // Requests are appended as they pass the check, so after a failure the vector may already hold
    // the earlier ones; use it only when the result is true.
    for (const JsonValue& item : items->items) {
        auto url = item.Text("url");
        if (!url || !IsWebAddress(platform::Utf8ToWide(*url))) {
            error = path + ": a request without an http:// or https:// address";
            return false;
        }
        requests.push_back({*url, item.Text("kb").value_or(""), item.Text("file").value_or(""), item.Integer("size").value_or(0)});
    }
    return true;
}

PatchFileRefs RecordsOfRequests(const std::vector<PatchRequest>& requests, std::vector<std::wstring>& unknown) {
    const RecordsByUrl byUrl(patchdb::PatchList());
    std::unordered_set<PatchFileRecord*> taken;
    PatchFileRefs records;
    for (const PatchRequest& request : requests) {
        PatchFileRecord* record = byUrl.Find(platform::Utf8ToWide(request.url));
        // An unknown address is reported each time it occurs, but a record is taken once:
        // insert().second is false the second time, for example for two addresses that differ only
        // in case.
        if (!record) unknown.push_back(platform::Utf8ToWide(request.url));
        else if (taken.insert(record).second) records.push_back(record);
    }
    return records;
}
