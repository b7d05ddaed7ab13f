#pragma once
// patchlib serve: a library folder over plain HTTP on this machine, for tests and demos.
// A library that installations use is published with a web server (the nginx site in the
// package); this one binds 127.0.0.1 unless told otherwise.
#include <string>
#include <vector>

int Serve(const std::vector<std::string>& args, int (*usage)(const std::string&), int (*fail)(const std::string&));
