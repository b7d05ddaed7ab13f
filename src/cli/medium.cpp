/*
 * Writes the manifest of a medium and checks a medium against it. Both directions rest on
 * ListMedium, which walks the two folders and yields relative paths with sizes and, on request,
 * digests. CheckMedium reads the manifest into a map, lists what is really there with digests, and
 * strikes out the entries it meets; what is left over is missing. An unusable manifest goes to the
 * error text, while differences go to the returned list.
 */
#include "cli/medium.h"

#include <ctime>
#include <map>

#include "cli/json_reader.h"
#include "cli/json_text.h"
#include "cli/sha256_file.h"
#include "download/safe_name.h"
#include "platform/text.h"

namespace {

constexpr char kFormat[] = "patchdesk-medium";
// Counts folder names in a path: files below 16 nested folders are still listed, and a 17th folder
// is refused rather than passed over silently.
constexpr int kMaxDepth = 16;

void ListBelow(const platform::Folder& folder, const std::string& prefix, int depth, bool hash,
               std::vector<MediumFile>& files, std::vector<std::string>& refused) {
    for (const auto& entry : folder.List(true)) {
        // At the top only the medium's two folders count: a stick's own files (a file
        // system's index, a trash folder) are none of its business.
        if (prefix.empty() && entry.name != kMediumLibrary && entry.name != kMediumPatches) continue;
        const std::string path = prefix + platform::WideToUtf8(entry.name);
        if (entry.kind == platform::Folder::EntryKind::File) {
            MediumFile file{path, entry.size, {}};
            // The size field is handed over along with the digest, so the listing's size is
            // replaced by the one found while hashing. A file that cannot be read is refused and
            // stays out of the list.
            if (hash && !Sha256OfFile(folder, entry.name, file.sha256, file.size)) {
                refused.push_back("unreadable: " + path);
                continue;
            }
            files.push_back(std::move(file));
        } else if (entry.kind == platform::Folder::EntryKind::Folder && depth < kMaxDepth) {
            platform::Folder sub = folder.Sub(entry.name, false);
            if (sub.IsOpen()) ListBelow(sub, path + "/", depth + 1, hash, files, refused);
            else refused.push_back("link or unreadable folder: " + path);
        } else {
            refused.push_back("link or special file: " + path);
        }
    }
}

}  // namespace

// The files must have been listed with hashing, as CheckMedium rejects an entry whose digest is
// not 64 characters long. No files give "files":[] on a single line.
std::string ManifestJson(const std::vector<MediumFile>& files) {
    std::string json = "{\"format\":\"" + std::string(kFormat) + "\",\"version\":1,\"created\":" +
                       std::to_string(static_cast<long long>(std::time(nullptr))) + ",\"files\":[";
    for (size_t i = 0; i < files.size(); ++i) {
        json += i ? ",\n " : "\n ";
        json += "{\"path\":" + JsonString(platform::Utf8ToWide(files[i].path)) + ",\"size\":" +
                std::to_string(files[i].size) + ",\"sha256\":\"" + files[i].sha256 + "\"}";
    }
    json += files.empty() ? "]}\n" : "\n]}\n";
    return json;
}

void ListMedium(const platform::Folder& root, bool hash, std::vector<MediumFile>& files, std::vector<std::string>& refused) {
    ListBelow(root, "", 0, hash, files, refused);
}

std::vector<std::string> CheckMedium(const std::wstring& dir, std::string& error) {
    std::vector<std::string> problems;
    platform::Folder root = platform::Folder::Open(dir);
    if (!root.IsOpen()) {
        error = "no folder " + platform::WideToUtf8(dir);
        return problems;
    }
    // A missing manifest counts as UINT64_MAX bytes and so fails the same test as one above 64 MiB
    // (67,108,864 bytes); neither is read into memory.
    auto text = root.RegularFileSize(kManifestName).value_or(UINT64_MAX) <= (64u << 20) ? root.ReadFile(kManifestName)
                                                                                        : std::nullopt;
    if (!text) {
        error = "no manifest.json in " + platform::WideToUtf8(dir) + " (a medium is written by 'patchdesk-cli export')";
        return problems;
    }
    std::string parseError;
    std::optional<JsonValue> manifest = ParseJson(*text, parseError);
    const JsonValue* listed = manifest ? manifest->Find("files") : nullptr;
    if (!manifest || manifest->Text("format") != kFormat || !listed || listed->kind != JsonValue::Kind::Array) {
        error = "the manifest of " + platform::WideToUtf8(dir) + " does not read" + (parseError.empty() ? "" : ": " + parseError);
        return problems;
    }
    std::map<std::string, MediumFile> expected;
    for (const JsonValue& item : listed->items) {
        auto path = item.Text("path");
        auto size = item.Integer("size");
        auto sha = item.Text("sha256");
        // One bad entry rejects the whole manifest. Backslashes are refused because the listing
        // joins its paths with "/", so such a name is not in the form a medium's paths take.
        if (!path || !size || *size < 0 || !sha || sha->size() != 64 || !IsSafeRelativePath(*path) ||
            path->find('\\') != std::string::npos) {
            error = "the manifest of " + platform::WideToUtf8(dir) + " names a file wrongly";
            return problems;
        }
        expected[*path] = {*path, static_cast<uint64_t>(*size), *sha};
    }

    std::vector<MediumFile> present;
    ListMedium(root, true, present, problems);
    for (const MediumFile& file : present) {
        auto it = expected.find(file.path);
        if (it == expected.end()) {
            problems.push_back("extra: " + file.path);
            continue;
        }
        if (it->second.size != file.size || it->second.sha256 != file.sha256) problems.push_back("changed: " + file.path);
        // Struck out even when changed, so a file is not reported as both changed and missing. A
        // refused link that the manifest names never gets here and therefore yields two lines.
        expected.erase(it);
    }
    for (const auto& [path, file] : expected) problems.push_back("missing: " + path);
    return problems;
}
