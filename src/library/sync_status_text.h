#pragma once
// What the user is told for each synchronization status: the window's status line and
// patchdesk-cli show the same texts. Empty for statuses that show nothing.
#include <string>

struct SyncProgressBlock;

std::wstring SynchronStatusText(int code, const SyncProgressBlock* block);
// Statuses that count through a known total, shown with a progress bar where possible.
bool IsCountedStatus(int code);
