#pragma once
// The optional crash-dump libraries of the product installation. Missing libraries or
// entries are ignored.

// "dump.dll": OpenVeltraDump() is called at once.
void InstallDumpHook();
// "vdump.dll": ZqeOpenDumpMonitorEx2(1, product identifier, 0x12000, 300) is called on a
// short-lived thread nobody waits for.
void InstallDumpMonitorHook();
