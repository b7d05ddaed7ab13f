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
                                                                std::string_view kind) {
    if (folder.empty()) return std::nullopt;
    std::wstring path = platform::WithTrailingSlash(folder) + std::to_wstring(id) + L"." +
                        platform::Utf8ToWide(kind);
    auto bytes = platform::ReadWholeFile(path);
    if (!bytes || bytes->empty()) return std::nullopt;
    return bytes;
}

std::optional<std::string> BkResourceLoader::ReadProgramResource(int id, std::string_view kind) const {
    // Resource type names compare without regard to case; the files are named in lower case.
    QString name = programRoot_ + u'/' + QString::number(id) + u'.' +
                   QString::fromStdString(platform::ToLower(kind));
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray data = file.readAll();
    return std::string(data.constData(), static_cast<size_t>(data.size()));
}

std::vector<int> BkResourceLoader::ProgramIds(int id) const {
    if (idOffset_ == 0) return {id};
    return {id + idOffset_, id};
}

std::optional<std::string> BkResourceLoader::LoadResource(int id, std::string_view kind,
                                                          bool useExtraSource) const {
    if (useExtraSource && extra_) {
        std::string bytes;
        if (extra_->FetchOwn(kind, id, bytes) || extra_->FetchSecond(kind, id, bytes)) return bytes;
    }
    if (auto r = ReadFolderResource(firstFolder_, id, kind)) return r;
    if (auto r = ReadFolderResource(secondFolder_, id, kind)) return r;
    for (int rid : ProgramIds(id)) {
        if (auto r = ReadProgramResource(rid, kind)) return r;
    }
    return std::nullopt;
}

std::vector<std::string> BkResourceLoader::LoadAllResources(int id, std::string_view kind) const {
    std::vector<std::string> all;
    if (extra_) {
        std::string bytes;
        if (extra_->FetchOwn(kind, id, bytes)) all.push_back(std::move(bytes));
    }
    if (auto r = ReadFolderResource(firstFolder_, id, kind)) all.push_back(std::move(*r));
    if (auto r = ReadFolderResource(secondFolder_, id, kind)) all.push_back(std::move(*r));
    for (int rid : ProgramIds(id)) {
        if (auto r = ReadProgramResource(rid, kind)) all.push_back(std::move(*r));
    }
    return all;
}

}  // namespace skin
