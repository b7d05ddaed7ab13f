#pragma once
// The maker's patch mirror, the second source of every patch file. Its host is a setting:
// Config.INI [Patch] "MirrorHost" (host, or host:port), by default the product's mirror.
#include <string>

// "http://" + the mirror host, without a trailing "/" (narrow text).
std::string PatchMirrorPrefix();

enum class MirrorUrlResult { Ok, AlreadyMirror, OutOfFormat };

// The same path (query included) on the mirror: everything before the first "/" after
// "//" is replaced by the prefix. A URL that already holds the prefix, or has no "//" or
// no "/" after it, gives no mirror URL.
MirrorUrlResult MakeMirrorUrl(const std::string& url, const std::string& prefix, std::string& mirrorUrl);
