/*
 * Replaces Qt's whole plugin search list and, before an application object exists, names the web
 * engine helper in the environment.
 */
#include "skin/resource/plugin_paths.h"

#include <QCoreApplication>
#include <QString>

#include <cstdlib>

namespace skin {

void UseQtFoldersOnly() {
    QCoreApplication::setLibraryPaths({QStringLiteral(PATCHDESK_QT_PLUGINS)});
    if (!QCoreApplication::instance()) setenv("QTWEBENGINEPROCESS_PATH", PATCHDESK_QT_LIBEXECS "/QtWebEngineProcess", 0);
}

}  // namespace skin
