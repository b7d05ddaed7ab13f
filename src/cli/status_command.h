#pragma once
// patchdesk-cli status: how the installation stands — catalogue, requests, disk, store,
// the nightly job and the lock.
int RunStatusCommand(int argc, char** argv);
