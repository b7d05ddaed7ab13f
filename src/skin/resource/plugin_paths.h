#pragma once
// Where the programs let Qt look for plugins.

namespace skin {

// Qt also searches the program's own folder for plugins. An installed program's folder is
// where its service account keeps its data, so a plugin planted there would run in the
// session of whoever starts the program: after the application object exists, only Qt's
// own plugin folder is searched. (The platform plugin, loaded while the application object
// is made, is kept safe by the package's root-owned plugin folders beside the program.)
void UseQtPluginFolderOnly();

}  // namespace skin
