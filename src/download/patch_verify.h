#pragma once
// Checks the patch files that lie in KbDir (and in the center's patch store) after the
// fact: each against the digest its name carries and the size the catalogue gives, so a
// file damaged on disk, or put there by hand, is found before endpoints install it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "patchdb/patch_record.h"
#include "platform/folder.h"

struct BadPatchFile {
    enum class Place { Kb, Store };
    Place place = Place::Kb;
    std::wstring path;            // below KbDir or the store ("sub/name" in a store sub-folder)
    PatchFileRecord* record = nullptr;  // the catalogue's record of that name; null when none
    std::string expectedDigest;   // empty when the name carries none
    std::string actualDigest;     // set when the digest was checked (empty: unreadable)
    bool digestBad = false;
    bool sizeBad = false;
    uint64_t size = 0;
    bool removed = false;         // by FixBadPatchFiles
};

struct PatchVerifyResult {
    int checked = 0;  // files looked at
    std::vector<BadPatchFile> bad;
};

// Called before each file is checked: its path (as BadPatchFile::path), its number from 1,
// and how many there are in the folder being checked.
using VerifyProgress = std::function<void(const std::wstring& path, int number, int total)>;

// The names of the files VerifyPatchFiles will look at (their records are the ones it
// needs in PatchList).
std::vector<std::wstring> PatchFileNamesToVerify(bool store);

// Checks every file of KbDir (the patch store too with `store`), except hidden files and
// partial downloads (".tmp"). PatchList gives the catalogue's names and sizes.
PatchVerifyResult VerifyPatchFiles(bool store, const VerifyProgress& progress = {});

// Removes the bad files and clears the downloaded flag of the records of the bad KB files,
// in the database and in memory, so the next download fetches them again. Returns the
// database's result (0 when it took the change).
int FixBadPatchFiles(std::vector<BadPatchFile>& bad);
