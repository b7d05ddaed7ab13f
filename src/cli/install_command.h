#pragma once
// patchdesk-cli install: downloaded patches into the management center's patch store.
int RunInstallCommand(int argc, char** argv);
