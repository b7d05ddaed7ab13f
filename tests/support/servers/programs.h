#pragma once
// Finding and running the outside programs that tests need. A missing program is an
// error the test reports as a failure: tests never skip for want of a tool.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/process.h"

namespace testservers {

// Full path of a program found in PATH or the usual system folders; empty when missing.
std::string FindProgram(const std::string& name);

// A TCP port on 127.0.0.1 that nobody listens on right now.
int FreePort();
// Polls until something accepts connections on 127.0.0.1:port.
bool WaitForPort(int port, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Starts a server program in the background and waits until it listens on `port`.
// Returns null and fills `error` (with the program's output) when it cannot be found,
// ends early or never listens.
std::unique_ptr<testsupport::Child> StartListeningProgram(const std::string& name,
                                                          std::vector<std::string> args, int port,
                                                          const std::string& logPath, std::string& error);

// Runs a program to its end; false with `error` (and its output) when it is missing or fails.
bool RunTool(const std::string& name, std::vector<std::string> args, const std::string& logPath,
             std::string& error);

}  // namespace testservers
