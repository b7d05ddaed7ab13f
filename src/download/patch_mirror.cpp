/*
 * Builds the mirror's URL prefix from the configuration and swaps it in for the scheme and host of
 * a patch URL.
 */
#include "download/patch_mirror.h"

#include "platform/ini.h"
#include "platform/text.h"
#include "shell/nuv_global_config.h"

#ifndef PATCHDESK_MIRROR_HOST
#define PATCHDESK_MIRROR_HOST "patch.veltra.com.cn"
#endif

std::string PatchMirrorPrefix() {
    std::wstring host = platform::GetProfileString(L"Patch", L"MirrorHost", platform::Utf8ToWide(PATCHDESK_MIRROR_HOST),
                                                   260, NuvGlobalConfig::Instance().ConfigIniPath());
    while (!host.empty() && host.back() == L'/') host.pop_back();
    // A setting that is blank or made only of slashes falls back to the built-in host.
    if (host.empty()) host = platform::Utf8ToWide(PATCHDESK_MIRROR_HOST);
    return "http://" + platform::WideToAnsi(host);
}

MirrorUrlResult MakeMirrorUrl(const std::string& url, const std::string& prefix, std::string& mirrorUrl) {
    if (url.find(prefix) != std::string::npos) return MirrorUrlResult::AlreadyMirror;
    const size_t scheme = url.find("//");
    if (scheme == std::string::npos) return MirrorUrlResult::OutOfFormat;
    // The search skips the two slashes: in an "http:" URL they start at 5, so the path is sought
    // from 7.
    const size_t path = url.find('/', scheme + 2);
    if (path == std::string::npos) return MirrorUrlResult::OutOfFormat;
    mirrorUrl = prefix + url.substr(path);
    return MirrorUrlResult::Ok;
}
