#pragma once
// Where the programs let Qt look for code of its own.

namespace skin {

// Qt also looks beside the program for plugins, and the web engine for its helper process.
// The programs may run as root, so nothing of Qt's is taken from anywhere but the folders of
// the Qt they were built with: the plugin search path is that Qt's plugin folder only, and
// the web engine's helper is that Qt's (unless whoever starts the program names one). Called
// before the application object exists, so that the platform plugin, loaded while it is made,
// comes from there too.
void UseQtFoldersOnly();

}  // namespace skin
