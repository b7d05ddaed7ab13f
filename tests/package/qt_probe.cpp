// Run from the installed program folder with the data folder as its working folder: a Qt
// program there, told where Qt's folders are as the programs are, must come up with the
// plugins of the Qt it was built with, whatever lies beside it or in the data folder. Prints
// the folders it searches for plugins, then the web engine's helper process.
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

#include "skin/resource/plugin_paths.h"

int main(int argc, char** argv) {
    skin::UseQtFoldersOnly();
    QGuiApplication app(argc, argv);  // ends the program when no platform plugin loads
    skin::UseQtFoldersOnly();
    for (const QString& path : QCoreApplication::libraryPaths()) std::printf("%s\n", qPrintable(path));
    const char* helper = std::getenv("QTWEBENGINEPROCESS_PATH");
    std::printf("helper %s\n", helper ? helper : "");
    return 0;
}
