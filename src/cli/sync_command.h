#pragma once
// patchdesk-cli sync: one synchronization run, shown status by status.
int RunSyncCommand(int argc, char** argv);
