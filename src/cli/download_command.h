#pragma once
// patchdesk-cli download: patch files into the KB folder, with live progress; Ctrl-C stops.
int RunDownloadCommand(int argc, char** argv);
