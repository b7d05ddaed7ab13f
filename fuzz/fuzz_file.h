#pragma once
// The readers that take a path get the fuzzer's bytes through an in-memory file, so a
// run does not wear the disk and parallel runs do not share a name.
#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Replaces the file's content with the bytes and returns a path that opens it.
std::wstring WriteInputFile(const uint8_t* data, size_t size);

// Stops the run at once, so the fuzzer keeps the input, when a reader breaks a promise
// its header makes.
void Check(bool condition, const char* what);

}  // namespace fuzz
