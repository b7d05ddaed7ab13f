#pragma once
// BkResourceLoader: finds the bytes of a skin resource — an XML document, a PNG, a JPEG
// or a bitmap known by its number and kind — in the optional places outside the program
// (extra source, first and second folder "<folder>/<id>.<kind>", a resource module — a
// Qt resource tree loaded at run time) and finally in the program's own resources,
// compiled in with Qt's resource system under ":/skinres/<id>.<kind>".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "skin/resource/bk_extra_resource.h"

namespace skin {

// Resource numbers of the skin tables.
inline constexpr int kResSkins = 60000;
inline constexpr int kResStyles = 60001;
inline constexpr int kResStrings = 60002;
inline constexpr int kResColors = 60003;

class BkResourceLoader {
public:
    static BkResourceLoader& Instance();

    // The first copy found, or nothing.
    std::optional<std::string> LoadResource(int id, std::string_view kind, bool useExtraSource) const;
    // The dense copy ("<id>@2x.<kind>") of the picture that LoadResource finds, from the same
    // place only: a folder that replaces a picture without a dense copy keeps its own look.
    std::optional<std::string> LoadDenseVariant(int id, std::string_view kind, bool useExtraSource) const;
    // Every copy found, highest priority first.
    std::vector<std::string> LoadAllResources(int id, std::string_view kind) const;

    void SetFirstFolder(const std::wstring& folder) { firstFolder_ = folder; }
    void SetSecondFolder(const std::wstring& folder) { secondFolder_ = folder; }
    const std::wstring& FirstFolder() const { return firstFolder_; }
    const std::wstring& SecondFolder() const { return secondFolder_; }
    void SetExtraSource(IBkExtraResource* source) { extra_ = source; }
    IBkExtraResource* ExtraSource() const { return extra_; }
    int IdOffset() const { return idOffset_; }
    // A resource module: the root of a Qt resource tree registered at run time (empty = none).
    void SetResourceModule(const QString& root) { moduleRoot_ = root; }
    const QString& ResourceModule() const { return moduleRoot_; }
    // Where the program's own resources live in the Qt resource tree (default ":/skinres").
    void SetProgramRoot(const QString& root) { programRoot_ = root; }
    const QString& ProgramRoot() const { return programRoot_; }

    // "<folder>/<id>.<kind>" read whole; an empty, unreadable or missing file is not found.
    static std::optional<std::string> ReadFolderResource(const std::wstring& folder, int id,
                                                         std::string_view kind, std::string_view suffix = {});
    // Resource (id, kind) under a Qt resource root, or nothing (also for an empty root).
    static std::optional<std::string> ReadQtResource(const QString& root, int id, std::string_view kind,
                                                     std::string_view suffix = {});
    // The module's and then the program's copies in priority order: each with id + offset,
    // then id (once when the offset is 0).
    std::vector<std::string> BuiltInCopies(int id, std::string_view kind, bool firstOnly) const;

private:
    BkResourceLoader() = default;
    int idOffset_ = 0;
    std::wstring firstFolder_;
    std::wstring secondFolder_;
    IBkExtraResource* extra_ = nullptr;
    QString moduleRoot_;
    QString programRoot_ = QStringLiteral(":/skinres");
};

}  // namespace skin
