#pragma once
// patchdesk-cli verify: checks the patch files on disk against their names' digests and
// the catalogue's sizes.
int RunVerifyCommand(int argc, char** argv);
