/*
 * Looks a resource up by number and kind through a fixed chain of places: the extra source, the
 * first folder, the second folder, the module's Qt tree, then the program's own tree. Three
 * lookups share that chain: one stops at the first copy, one returns the dense copy beside that
 * first copy, and one gathers every copy in order. All of them read files through the two static
 * readers, which answer nothing for an empty folder or root, so a place that is not set is simply
 * passed over. The places are state of the single instance and are read anew on each call, so a
 * changed folder or root takes effect at the next lookup.
 */
#include "skin/resource/bk_resource_loader.h"

#include <QFile>

#include "platform/files.h"
#include "platform/text.h"

namespace skin {

BkResourceLoader& BkResourceLoader::Instance() {
    static BkResourceLoader loader;
    return loader;
}

std::optional<std::string> BkResourceLoader::ReadFolderResource(const std::wstring& folder, int id,
                                                                std::string_view kind, std::string_view suffix) {
    if (folder.empty()) return std::nullopt;
    std::wstring path = platform::WithTrailingSlash(folder) + std::to_wstring(id) + platform::Utf8ToWide(suffix) +
                        L"." + platform::Utf8ToWide(kind);
    auto bytes = platform::ReadWholeFile(path);
    // Treating an empty file as missing lets the callers go on to the next place.
    if (!bytes || bytes->empty()) return std::nullopt;
    return bytes;
}

std::optional<std::string> BkResourceLoader::ReadQtResource(const QString& root, int id, std::string_view kind,
                                                            std::string_view suffix) {
    if (root.isEmpty()) return std::nullopt;
    // Resource type names compare without regard to case; the files are named in lower case.
    QString name = root + u'/' + QString::number(id) + QString::fromUtf8(suffix.data(), static_cast<qsizetype>(suffix.size())) +
                   u'.' + QString::fromStdString(platform::ToLower(kind));
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray data = file.readAll();
    // Unlike in a folder, an empty resource that opens counts as found here and ends a first-copy
    // search.
    return std::string(data.constData(), static_cast<size_t>(data.size()));
}

std::vector<std::string> BkResourceLoader::BuiltInCopies(int id, std::string_view kind, bool firstOnly) const {
    std::vector<std::string> copies;
    const int ids[] = {id + idOffset_, id};
    for (const QString* root : {&moduleRoot_, &programRoot_}) {
        // With offset 0 both entries of ids are the same number, so the loop starts at 1 and reads
        // it once. With an offset of 1000, id 5 would be tried as 1005 and then 5 in the module,
        // then as 1005 and 5 in the program.
        for (size_t i = idOffset_ == 0 ? 1 : 0; i < 2; ++i) {
            if (auto r = ReadQtResource(*root, ids[i], kind)) {
                copies.push_back(std::move(*r));
                if (firstOnly) return copies;
            }
        }
    }
    return copies;
}

std::optional<std::string> BkResourceLoader::LoadResource(int id, std::string_view kind,
                                                          bool useExtraSource) const {
    if (useExtraSource && extra_) {
        std::string bytes;
        // The second provider is asked only when the first one has nothing under the same kind and
        // id.
        if (extra_->FetchOwn(kind, id, bytes) || extra_->FetchSecond(kind, id, bytes)) return bytes;
    }
    if (auto r = ReadFolderResource(firstFolder_, id, kind)) return r;
    if (auto r = ReadFolderResource(secondFolder_, id, kind)) return r;
    auto builtIn = BuiltInCopies(id, kind, true);
    if (builtIn.empty()) return std::nullopt;
    return std::move(builtIn.front());
}

std::optional<std::string> BkResourceLoader::LoadDenseVariant(int id, std::string_view kind,
                                                              bool useExtraSource) const {
    constexpr std::string_view kDense = "@2x";
    if (useExtraSource && extra_) {
        // The extra source has no dense copies.
        std::string bytes;
        // When the source supplies the picture itself, a dense copy from a folder or Qt tree would
        // show a different picture, so the answer is nothing.
        if (extra_->FetchOwn(kind, id, bytes) || extra_->FetchSecond(kind, id, bytes)) return std::nullopt;
    }
    for (const std::wstring* folder : {&firstFolder_, &secondFolder_})
        if (ReadFolderResource(*folder, id, kind)) return ReadFolderResource(*folder, id, kind, kDense);
    const int ids[] = {id + idOffset_, id};
    // Same order of roots and ids as BuiltInCopies. The two must stay in step, or the dense copy
    // could come from another place than the picture LoadResource returns.
    for (const QString* root : {&moduleRoot_, &programRoot_})
        for (size_t i = idOffset_ == 0 ? 1 : 0; i < 2; ++i)
            if (ReadQtResource(*root, ids[i], kind)) return ReadQtResource(*root, ids[i], kind, kDense);
    return std::nullopt;
}

std::vector<std::string> BkResourceLoader::LoadAllResources(int id, std::string_view kind) const {
    std::vector<std::string> all;
    if (extra_) {
        std::string bytes;
        // Only FetchOwn is asked here; the second provider, which LoadResource falls back on, adds
        // no copy to the list.
        if (extra_->FetchOwn(kind, id, bytes)) all.push_back(std::move(bytes));
    }
    if (auto r = ReadFolderResource(firstFolder_, id, kind)) all.push_back(std::move(*r));
    if (auto r = ReadFolderResource(secondFolder_, id, kind)) all.push_back(std::move(*r));
    for (std::string& copy : BuiltInCopies(id, kind, false)) all.push_back(std::move(copy));
    return all;
}

}  // namespace skin
