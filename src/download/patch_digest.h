#pragma once
// The maker names its patch files after their content: the 40 hex digits after the last
// "_" of "windows6.1-kb4012212-x64_2decefaa02e2058dcd965702509a992d8c4e92b3.msu" are the
// file's SHA-1. A file whose name carries a digest is kept only when its bytes have it, so
// a damaged or swapped file never counts as the patch.
#include <string>
#include <string_view>

#include "platform/folder.h"

// The digest a file name carries, in lower case; empty when it carries none (no "_", or
// not exactly 40 hex digits between the last "_" and the end or the next ".").
std::string DigestInFileName(std::wstring_view name);

// The SHA-1 of the regular file `name` of `folder`; empty when it cannot be read.
std::string DigestOfFile(const platform::Folder& folder, const std::wstring& name);

// How a file stands against the digest of its name.
enum class DigestCheck { NoDigest, Match, Mismatch };
DigestCheck CheckDigest(std::wstring_view name, const std::string& actual);
