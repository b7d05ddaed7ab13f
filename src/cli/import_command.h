#pragma once
// patchdesk-cli import FOLDER: patch files fetched elsewhere into the KB folder.
int RunImportCommand(int argc, char** argv);
