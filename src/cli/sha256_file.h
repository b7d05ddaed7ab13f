#pragma once
// SHA-256 of bytes as they pass by, and of a file read through an open folder: the
// digests of a carried medium's manifest.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/folder.h"

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void Update(const void* data, size_t size);
    // 64 lower-case hex digits of every byte so far.
    std::string Hex();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The digest and size of the regular file `name` of `folder` (never through a link);
// false when it cannot be read.
bool Sha256OfFile(const platform::Folder& folder, const std::wstring& name, std::string& hex, uint64_t& size);
