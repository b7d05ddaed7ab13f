#pragma once
// patchdesk-cli export: writes a medium (library, checked patch files, manifest) for an
// installation without a network.
int RunExportCommand(int argc, char** argv);
