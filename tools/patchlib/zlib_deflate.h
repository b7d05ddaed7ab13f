#pragma once
// zlib streams (RFC 1950) for the file list and the data files on the server.
#include <zlib.h>

#include <functional>
#include <string>
#include <string_view>

namespace patchlib {

std::string DeflateZlib(std::string_view raw, int level = 9);

// Where bytes go as they are made; false stops whoever makes them.
using ByteSink = std::function<bool(std::string_view)>;

// One zlib stream made from its input piece by piece, with only the compressor's window
// in memory: the same bytes as DeflateZlib of the whole input.
class ZlibDeflater {
public:
    explicit ZlibDeflater(ByteSink sink, int level = 9);
    ~ZlibDeflater();
    ZlibDeflater(const ZlibDeflater&) = delete;
    ZlibDeflater& operator=(const ZlibDeflater&) = delete;

    bool Write(std::string_view raw);
    // Ends the stream; false when anything on the way failed.
    bool Finish();

private:
    bool Run(int flush);

    z_stream zs_{};
    ByteSink sink_;
    std::string out_;
    bool ok_ = false;
};

}  // namespace patchlib
