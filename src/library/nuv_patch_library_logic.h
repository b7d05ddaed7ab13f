#pragma once
// The library logic: brings the local catalogue up to date from the update server and
// from the requests the endpoints stored in the management center's database.
#include <string>
#include <vector>

class NuvPatchLibraryLogic {
public:
    static NuvPatchLibraryLogic& Instance();

    // The center's installation folder from the registry; true when the reads succeeded.
    bool GetCenterPath(std::string& path);
    // The center database password: from the center's db.conf, else the default setting.
    std::string GetMysqlPassword();
    // Appends the download URLs that endpoints reported as missing; 0, or 5 when the
    // center's database cannot be reached or queried.
    int GetDownUrlsFromSCDB(std::vector<std::wstring>& urls);
};
