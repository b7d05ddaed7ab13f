#include "skin/resource/plugin_paths.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace skin {

void UseQtPluginFolderOnly() {
    QCoreApplication::setLibraryPaths({QLibraryInfo::path(QLibraryInfo::PluginsPath)});
}

}  // namespace skin
