#pragma once
// IBkExtraResource: an outside source of skin resources, asked before the program's own
// folders. Each operation answers true when it produced the bytes of (kind, id).
#include <string>
#include <string_view>

namespace skin {

class IBkExtraResource {
public:
    virtual ~IBkExtraResource() = default;
    // Under the source's own skin name.
    virtual bool FetchOwn(std::string_view kind, int id, std::string& bytes) = 0;
    // Under the skin name "common".
    virtual bool FetchCommon(std::string_view kind, int id, std::string& bytes) = 0;
    // From the source's second provider.
    virtual bool FetchSecond(std::string_view kind, int id, std::string& bytes) = 0;
};

}  // namespace skin
