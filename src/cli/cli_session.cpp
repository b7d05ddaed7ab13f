#include "cli/cli_session.h"

#include <cstdio>

#include "shell/log_writer.h"
#include "shell/nuv_global_config.h"

CliSession::CliSession() {
    NuvGlobalConfig::Instance().Initialize();
    LogWriter::Instance().Start(NuvGlobalConfig::Instance().ModuleDir() + L"Patchdesk.log");
}

CliSession::~CliSession() { LogWriter::Instance().Stop(); }

int Fail(const std::string& message) {
    std::fprintf(stderr, "patchdesk-cli: %s\n", message.c_str());
    return 1;
}

int UsageError(const std::string& command, const std::string& message) {
    std::fprintf(stderr, "patchdesk-cli %s: %s\nTry 'patchdesk-cli %s --help'.\n", command.c_str(), message.c_str(),
                 command.c_str());
    return 2;
}
