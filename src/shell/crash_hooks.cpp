/*
 * Looks up the entry points of the crash-dump libraries at run time and calls those it finds. The
 * first runs on the caller's thread, the second on a detached one.
 */
#include "shell/crash_hooks.h"

#include <chrono>
#include <string>
#include <thread>

#include "platform/dynlib.h"
#include "platform/registry.h"
#include "platform/text.h"

#ifndef PATCHDESK_DUMP_PRODUCT_ID
#define PATCHDESK_DUMP_PRODUCT_ID "6E2B9F40A1C84D7E93B5F08C2D47A1E6"
#endif

namespace {

using OpenDumpFn = void (*)();
using OpenMonitorFn = int (*)(int, const wchar_t*, int, int);

constexpr wchar_t kProductKey[] =
    L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{9B7A98EC-7EF9-468c-ACC8-37C793DBD7E0}"
    L"\\Implemented Categories\\{A5F7140E-4311-4ef9-AABC-F55941B5EBE5}";

// The registry value wins; the built-in identifier serves when the key or the value cannot be
// read.
std::wstring ProductIdentifier() {
    if (auto key = platform::RegKey::Open(kProductKey))
        if (auto id = key->QueryString(L"idex", 128)) return *id;
    return platform::Utf8ToWide(PATCHDESK_DUMP_PRODUCT_ID);
}

}  // namespace

void InstallDumpHook() {
    void* lib = platform::LoadOptionalLibrary("dump.dll");
    if (auto open = reinterpret_cast<OpenDumpFn>(platform::GetExport(lib, "OpenVeltraDump"))) open();
}

void InstallDumpMonitorHook() {
    void* lib = platform::LoadOptionalLibrary("vdump.dll");
    auto entry = reinterpret_cast<OpenMonitorFn>(platform::GetExport(lib, "ZqeOpenDumpMonitorEx2"));
    if (!entry) return;
    try {
        std::thread([entry] {
            // The string belongs to the thread, so its pointer stays valid throughout the call,
            // even after InstallDumpMonitorHook has returned.
            const std::wstring id = ProductIdentifier();
            entry(1, id.c_str(), 0x12000, 300);
        }).detach();
    } catch (const std::system_error&) {
        return;  // no thread, no monitor
    }
    // Gives the new thread a short head start; it does not wait for the call to finish.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
