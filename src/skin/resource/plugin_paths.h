#pragma once
// Where the programs let Qt look for code of its own.

namespace skin {

// Qt also looks beside the program for plugins, and the web engine for its helper process.
// The programs may run as root, so nothing of Qt's is taken from anywhere but the folders of
// the Qt they were built with: the plugin search path is that Qt's plugin folder only, and
// the web engine's helper is that Qt's (unless whoever starts the program names one).
// Called before the application object is made, so that the platform plugin loaded while it
// is made comes from there, and again once it exists: making it adds the program's folder to
// the search path (an installed program's folder is root's alone; later plugins, image
// formats among them, are looked up in Qt's folder only).
void UseQtFoldersOnly();

}  // namespace skin
