#pragma once
// Every path and switch the patch logic shares, derived once when the main window opens
// and fixed afterwards (the two [Patch] flags excepted). Also owns Config.INI's layout.
#include <atomic>
#include <string>

class NuvGlobalConfig {
public:
    static NuvGlobalConfig& Instance();

    // Derives every value from the program's own path and the installation's data folder.
    bool Initialize();
    // The same from a given program path; false when the path has no "/". Without a data
    // folder named by the build, the program's folder becomes the data folder.
    bool Initialize(const std::wstring& programPath);

    // The program's folder: code and resources only.
    const std::wstring& ModuleDir() const { return moduleDir_; }
    // Where the installation's data lives (settings, the catalogue, KB, PatchData, the log).
    const std::wstring& DataDir() const { return dataDir_; }
    const std::wstring& LocalDbPath() const { return localDbPath_; }
    const std::wstring& KbDir() const { return kbDir_; }
    const std::wstring& PatchDataDir() const { return patchDataDir_; }
    const std::wstring& ConfigIniPath() const { return configIniPath_; }
    const std::wstring& LocalKbDir() const { return localKbDir_; }
    const std::wstring& CenterDatPath() const { return centerDatPath_; }
    const std::wstring& CenterDir() const { return centerDir_; }
    // The database file of the previous version, in the data folder.
    std::wstring OldDbPath() const { return dataDir_.empty() ? std::wstring() : dataDir_ + L"patch.db"; }

    int PatchSaveFlag() const { return patchSaveFlag_; }
    int PatchEnableFlag() const { return patchEnableFlag_; }
    // Write [Patch] "save" / "enbale" as "1" or "0" and take the new value.
    void SetPatchSaveFlag(int value);
    void SetPatchEnableFlag(int value);

    // True when the management center is installed here (the SC environment).
    bool IsScEnvironment() const { return !centerDatPath_.empty(); }

    // [Patch] "syndate" = the current local time "%4d-%02d-%02d %02d:%02d:%02d".
    void WriteSynDate() const;
    // [Patch] "usetrans", read from the file at every call; default 1.
    int GetUseTrans() const;
    // [Leaks] "URL" with a final "/"; the update server's library folder by default.
    std::wstring GetLibraryUrl() const;
    // [Leaks] "List": library data file names separated by "$".
    std::wstring GetLibraryList() const;

    static std::wstring DefaultLibraryUrl();

private:
    std::wstring moduleDir_, dataDir_, localDbPath_, kbDir_, patchDataDir_, configIniPath_;
    std::wstring localKbDir_, centerDatPath_, centerDir_;
    std::atomic<int> patchSaveFlag_{1};
    std::atomic<int> patchEnableFlag_{0};
};
