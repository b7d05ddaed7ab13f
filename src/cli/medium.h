#pragma once
// A medium that carries a library and patch files across an air gap:
//   DIR/library/    the library as the update server publishes it
//   DIR/patches/    patch files, each checked before it was written
//   DIR/manifest.json
//     {"format":"patchdesk-medium","version":1,"created":N,
//      "files":[{"path":"patches/kb1.msu","size":20000,"sha256":"…"}]}
// The manifest names every file of the two folders; a medium whose files there differ
// from it in any way is not used. Other files of the medium are not looked at.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/folder.h"

inline constexpr wchar_t kManifestName[] = L"manifest.json";
inline constexpr wchar_t kMediumLibrary[] = L"library";
inline constexpr wchar_t kMediumPatches[] = L"patches";

struct MediumFile {
    std::string path;  // relative, "/" separated, UTF-8
    uint64_t size = 0;
    std::string sha256;
};

std::string ManifestJson(const std::vector<MediumFile>& files);

// Every regular file of the medium's two folders below `root`, relative paths in
// `files`; anything that is neither a file nor a folder — a link above all — goes to
// `refused`, unfollowed. `hash` computes sizes and digests.
void ListMedium(const platform::Folder& root, bool hash, std::vector<MediumFile>& files, std::vector<std::string>& refused);

// The differences between the medium at `dir` and its manifest, one line each ("changed:
// patches/kb1.msu"); empty when the medium is whole. `error` is set instead when the
// manifest is missing or does not read.
std::vector<std::string> CheckMedium(const std::wstring& dir, std::string& error);
