#pragma once
// What a look at an installation finds, without changing it: the figures of
// 'patchdesk-cli status', which the nightly job's metrics repeat.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/folder.h"

// The nightly job writes the results of its last run here, in the data folder.
inline constexpr wchar_t kNightlyResultsName[] = L"patchdesk-sync.json";

struct PatchCounts {
    int64_t files = 0;
    int64_t bytes = 0;
    void Add(int64_t size) {
        ++files;
        bytes += size;
    }
};

struct InstallationFacts {
    bool catalogueFound = false;
    int64_t records = 0;
    int64_t lastSync = 0;  // seconds since the epoch; 0 unknown
    PatchCounts requested, downloaded, missing;  // missing: requested, not downloaded
    PatchCounts kbFiles;                         // regular files in the KB folder
    std::optional<uint64_t> freeBytes;           // of the KB folder's file system
    std::wstring store;                          // the center's patch store; empty: none
    bool storeFound = false;
    bool lockHeld = false;  // another run works on the installation
    // The nightly job's last run, when its results read.
    bool nightlyFound = false;
    int64_t nightlyExit = -1, nightlyFinished = 0;
    // Its failed files by step ("download") and reason, counted.
    std::map<std::pair<std::string, std::string>, int64_t> nightlyFailures;
};

// Counts the catalogue's records in the database when it is there. Run inside a CliSession.
InstallationFacts GatherInstallationFacts();
