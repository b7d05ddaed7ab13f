#pragma once
// patchdesk-cli requests export: the request list for a machine with a network.
int RunRequestsCommand(int argc, char** argv);
