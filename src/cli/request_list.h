#pragma once
// The request list carried from an offline server to a machine with a network: the
// addresses of the patches the center's endpoints asked for and this installation lacks,
// with their KB numbers, file names and sizes, as one JSON file:
//   {"format":"patchdesk-requests","version":1,"created":1765000000,
//    "requests":[{"url":"http://…/kb1.msu","kb":"KB1","file":"kb1.msu","size":20000}]}
// A request whose address the catalogue does not know yet has "kb" and "size" null.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "patchdb/patch_record.h"

struct PatchRequest {
    std::string url;   // UTF-8
    std::string kb;    // empty when unknown
    std::string file;
    int64_t size = 0;  // 0 when unknown
};

// The requests of the loaded catalogue (requested, not downloaded) and the requested
// addresses it does not know yet (read from the patch database).
std::vector<PatchRequest> CollectRequests();

std::string RequestListJson(const std::vector<PatchRequest>& requests);
// What a request whose address the catalogue does not know is told.
inline constexpr wchar_t kNotInCatalogue[] = L"补丁库中没有这个地址";

// The catalogue's records of the requests, each once and in the list's order; the
// addresses the catalogue does not know go to `unknown`.
PatchFileRefs RecordsOfRequests(const std::vector<PatchRequest>& requests, std::vector<std::wstring>& unknown);

// Reads a request list file; false with `error` when it cannot be read or is no list.
bool ReadRequestList(const std::string& path, std::vector<PatchRequest>& requests, std::string& error);
