// Stand-ins for the installation's crash-dump libraries: each records its call and
// arguments in the file named by PATCHDESK_HOOK_RECORD.
#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace {
void Record(const char* text) {
    if (const char* path = std::getenv("PATCHDESK_HOOK_RECORD"))
        if (std::FILE* f = std::fopen(path, "a")) {
            std::fprintf(f, "%s\n", text);
            std::fclose(f);
        }
}
}  // namespace

#ifdef DUMP_HOOK
extern "C" void OpenVeltraDump() { Record("OpenVeltraDump"); }
#else
extern "C" int ZqeOpenDumpMonitorEx2(int a, const wchar_t* id, int b, int c) {
    char line[512];
    std::snprintf(line, sizeof line, "ZqeOpenDumpMonitorEx2 %d %ls %d %d", a, id, b, c);
    Record(line);
    return 0;
}
#endif
