// Run from an installed program folder: a Qt program there must come up with Qt's own
// plugins through the folder's qt.conf. Prints the plugin path Qt uses, then every
// folder it searches for plugins.
#include <QGuiApplication>
#include <QLibraryInfo>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);  // ends the program when no platform plugin loads
    std::printf("%s\n", qPrintable(QLibraryInfo::path(QLibraryInfo::PluginsPath)));
    for (const QString& path : QCoreApplication::libraryPaths()) std::printf("%s\n", qPrintable(path));
    return 0;
}
