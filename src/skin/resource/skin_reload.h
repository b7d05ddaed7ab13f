#pragma once
// Loading the skin tables from the resources.
namespace skin {

// Empties the picture pools and loads the color sets (at the skin provider's level, else 1),
// the skins and the style classes, in that order.
void ReloadSkin();

// Loads the string table (60002); the programs call it once at start, after ReloadSkin.
bool LoadStringTable();

}  // namespace skin
