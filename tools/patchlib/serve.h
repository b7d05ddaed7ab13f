#pragma once
// patchlib serve: a plain HTTP server for a library folder, so an administrator (or the
// demo) can host a library without a web server of its own.
#include <string>
#include <vector>

int Serve(const std::vector<std::string>& args, int (*usage)(const std::string&), int (*fail)(const std::string&));
