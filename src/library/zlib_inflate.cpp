/*
 * Inflates zlib streams under an output limit, either into a string or from one file to another.
 * The limit comes from the compressed size, or from a declared size when the caller has one, and
 * both ways are held under a fixed ceiling. The file route works in blocks and builds a temporary
 * file that takes the target's name only after everything succeeded. The memory route returns the
 * whole text or an empty string.
 */
#include "library/zlib_inflate.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "platform/data_folder.h"
#include "platform/folder.h"
#include "platform/text.h"
#include "shell/log_writer.h"

namespace library {
namespace {

constexpr char kTag[] = "NuvPatchLibraryLogic::UpdateLibraryFiles";

void LogTooLarge(const std::wstring& name, uint64_t limit) {
    NUV_LOG(kTag, __LINE__, "Refused %s: it inflates to more than %llu bytes", platform::WideToAnsi(name).c_str(),
            static_cast<unsigned long long>(limit));
}

// Damaged covers corrupt and cut-short streams; Failed covers zlib setup and errors in reading or
// writing the files.
enum class Outcome { Done, Damaged, TooLarge, Failed };

// Inflates the stream read from `in` into `out`, at most `limit` bytes of it. The output
// gets one byte more room than the limit leaves, so a stream that ends right at the limit
// is told from one that goes on.
Outcome InflateDescriptors(int in, int out, uint64_t limit, InflatedFile& file) {
    constexpr size_t kBlock = 256 * 1024;
    std::vector<Bytef> input(kBlock), output(kBlock);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return Outcome::Failed;
    uLong crc = crc32(0, nullptr, 0);
    uint64_t produced = 0;
    // The starting value is what the bare breaks below report: input that ends too early and codes
    // from inflate that cannot be continued.
    Outcome outcome = Outcome::Damaged;
    for (;;) {
        if (zs.avail_in == 0) {
            const ssize_t n = read(in, input.data(), input.size());
            // An interrupted read took nothing, and avail_in is still 0, so the next pass simply
            // reads again.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                outcome = Outcome::Failed;
                break;
            }
            if (n == 0) break;  // cut short
            zs.next_in = input.data();
            zs.avail_in = static_cast<uInt>(n);
        }
        // With a limit of 1000 and 1000 bytes produced, room is 1: a stream that goes on makes
        // 1001 and is refused, one that ends makes nothing more. Since a larger total leaves the
        // loop, the subtraction cannot wrap.
        const size_t room = static_cast<size_t>(std::min<uint64_t>(output.size(), limit - produced + 1));
        zs.next_out = output.data();
        zs.avail_out = static_cast<uInt>(room);
        const int rc = inflate(&zs, Z_NO_FLUSH);
        // Z_BUF_ERROR only says that no progress was possible; with the input used up, the next
        // pass reads more and goes on.
        if (rc != Z_OK && rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && zs.avail_in == 0)) break;
        const size_t made = room - zs.avail_out;
        produced += made;
        if (produced > limit) {
            outcome = Outcome::TooLarge;
            break;
        }
        // The checksum runs over the inflated bytes, in the order they are written, so it
        // describes the finished file.
        crc = crc32(crc, output.data(), static_cast<uInt>(made));
        if (!platform::WriteAllTo(out, reinterpret_cast<const char*>(output.data()), made)) {
            outcome = Outcome::Failed;
            break;
        }
        if (rc == Z_STREAM_END) {
            outcome = Outcome::Done;
            break;
        }
    }
    inflateEnd(&zs);
    file.crc = static_cast<uint32_t>(crc);
    file.size = produced;
    return outcome;
}

}  // namespace

size_t InflateLimit(size_t compressedSize) {
    // Dividing the ceiling instead of multiplying first keeps the product from overflowing. With a
    // ceiling of 1000 and a ratio of 10, a size of 101 takes the ceiling and 100 gives 1000.
    const size_t byRatio = compressedSize > kInflateCeiling / kInflateRatio ? kInflateCeiling : compressedSize * kInflateRatio;
    return std::min(kInflateCeiling, std::max(kInflateFloor, byRatio));
}

size_t DeclaredInflateLimit(uint64_t declaredSize) {
    // Tested before the cast, so a 64-bit size is not truncated where size_t is narrower.
    if (declaredSize >= kInflateCeiling) return kInflateCeiling;
    const size_t declared = static_cast<size_t>(declaredSize);
    // The division comes first, so the percentage applies to whole hundreds: 250 declared bytes
    // add twice the percentage, plus the fixed margin.
    return std::min(kInflateCeiling, declared + declared / 100 * kDeclaredMarginPercent + kDeclaredMarginBytes);
}

bool InflateZlib(std::string_view compressed, std::string& out, bool* tooLarge) {
    out.clear();
    if (tooLarge) *tooLarge = false;
    // zlib counts input in a uInt, so a longer text could not be passed in one piece.
    if (compressed.size() > UINT_MAX) return false;
    const size_t limit = std::min(InflateLimit(compressed.size()), kInflateInMemoryCeiling);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    zs.avail_in = static_cast<uInt>(compressed.size());
    // Catalogues inflate about tenfold: room for that up front spares copying the text
    // as it grows (pages not written to cost nothing).
    out.reserve(std::min(limit, compressed.size() * 16));
    constexpr size_t kStep = 1024 * 1024;
    int rc = Z_OK;
    while (rc == Z_OK) {
        size_t base = out.size();
        // Reached only while the stream has not reported its end. Z_MEM_ERROR merely serves as a
        // code other than Z_STREAM_END, so the partial text is cleared below.
        if (base >= limit) {
            if (tooLarge) *tooLarge = true;
            rc = Z_MEM_ERROR;
            break;
        }
        const size_t step = std::min(kStep, limit - base);
        out.resize(base + step);
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + base);
        zs.avail_out = static_cast<uInt>(step);
        rc = inflate(&zs, Z_NO_FLUSH);
        // Trims the string to what was really written: a base and step of 1048576 each with 300000
        // bytes unused leave 1797152. The next pass appends from there.
        out.resize(base + step - zs.avail_out);
        // No progress with input left means the stream is cut short.
        if (rc == Z_BUF_ERROR || (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0)) rc = Z_DATA_ERROR;
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) out.clear();
    return rc == Z_STREAM_END;
}

bool InflateLogged(std::string_view compressed, std::string& out, const std::wstring& name) {
    bool tooLarge = false;
    if (InflateZlib(compressed, out, &tooLarge)) return true;
    // Repeats the limit formula of InflateZlib, and the two must stay alike for the log to give
    // the limit that applied. Other failures are not logged here.
    if (tooLarge) LogTooLarge(name, std::min(InflateLimit(compressed.size()), kInflateInMemoryCeiling));
    return false;
}

// Returns size and checksum once the target has been replaced, otherwise nothing. Until Replace,
// work touches only the temporary file, so a stream that fails to inflate leaves an existing
// target alone. Both descriptors opened here are closed on each way out.
std::optional<InflatedFile> InflateInto(const platform::Folder& from, const std::wstring& name,
                                        const platform::Folder& to, const std::wstring& toName,
                                        std::optional<uint64_t> declaredSize, const std::wstring& logName,
                                        bool* tooLarge) {
    if (tooLarge) *tooLarge = false;
    const int in = from.OpenRegular(name);
    if (in < 0) return std::nullopt;
    struct stat st;
    if (fstat(in, &st) != 0) {
        close(in);
        return std::nullopt;
    }
    const uint64_t limit = declaredSize ? DeclaredInflateLimit(*declaredSize) : InflateLimit(static_cast<size_t>(st.st_size));
    // Made anew under a name of its own: whatever a crashed run left there goes first.
    const std::wstring temp = toName + L".inflating";
    // If the leftover cannot be removed, no file is created and the call gives up.
    const int out = to.Remove(temp) ? to.CreateFile(temp) : -1;
    if (out < 0) {
        close(in);
        return std::nullopt;
    }
    InflatedFile file;
    Outcome outcome = InflateDescriptors(in, out, limit, file);
    close(in);
    // The umask must not narrow the mode new files of the data folder get.
    if (fchmod(out, platform::NewFileMode()) != 0 && outcome == Outcome::Done) outcome = Outcome::Failed;
    // Some file systems report a failed write only at close, so this result counts before the file
    // may take the target's name.
    if (close(out) != 0 && outcome == Outcome::Done) outcome = Outcome::Failed;
    if (outcome == Outcome::Done && to.Replace(temp, toName)) return file;
    // Also reached when Replace fails, so no temporary file is meant to remain.
    to.Remove(temp);
    if (outcome == Outcome::TooLarge) {
        if (tooLarge) *tooLarge = true;
        LogTooLarge(logName, limit);
    }
    return std::nullopt;
}

// Neither caller nor file declares a size here, so the limit follows from the compressed file's
// size, and the full source path serves as the name in the log.
bool InflateFile(const std::wstring& compressedPath, const std::wstring& targetPath) {
    std::wstring name, toName;
    const platform::Folder from = platform::OpenFolderOf(compressedPath, &name);
    const platform::Folder to = platform::OpenFolderOf(targetPath, &toName);
    return from.IsOpen() && to.IsOpen() && InflateInto(from, name, to, toName, std::nullopt, compressedPath);
}

}  // namespace library
