#pragma once
// patchdesk-cli list: the not-downloaded patches through the window's filter, or the
// downloaded ones.
int RunListCommand(int argc, char** argv);
