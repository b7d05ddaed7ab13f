#pragma once
// What a program's code (not its layouts) takes from its resources: the layouts it opens,
// the skins, style classes and strings it names, and the sizes its drawing code relies on.
// The consistency test is built once per program with that program's profile.
#include <map>
#include <set>
#include <string>

namespace restest {

struct FixedSize {
    int width = 0;   // 0 = any
    int height = 0;  // 0 = any
};

struct ProgramProfile {
    std::set<int> layouts;
    std::set<std::string> skinsByCode;
    std::set<std::string> classesByCode;
    std::set<int> stringsByCode;
    std::set<std::string> otherFiles;              // files no skin names (the program icon)
    std::map<std::string, int> stateCounts;        // state strips with other than four images
    std::map<std::string, FixedSize> drawnSizes;   // one image's size where code relies on it
    std::map<int, int> richTextStrings;            // string id → number of "%d" in it
    std::set<std::string> skinsLeftOut;            // named by code, deliberately not defined
};

const ProgramProfile& Profile();

}  // namespace restest
