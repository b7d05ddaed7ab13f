#pragma once
// The catalogue's operating-system and Office codes turned into the names the lists show
// and the filter matches ("win2k8R2sp1" → "Win2008R2", "office2010" → "Office2010").
#include <string>

void NormaliseOsName(std::wstring& text);
void NormaliseOfficeName(std::wstring& text);
