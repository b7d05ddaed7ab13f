#pragma once
// patchdesk-cli prune: removes patch files of the KB folder that chosen rules select.
int RunPruneCommand(int argc, char** argv);
