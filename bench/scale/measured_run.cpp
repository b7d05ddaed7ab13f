#include "measured_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

extern char** environ;

namespace scalebench {

MeasuredRun RunMeasured(const std::vector<std::string>& argv, const std::string& outputPath,
                        const std::vector<std::string>& extraEnv) {
    // Through GNU time, which the program is forked from: a child forked (or spawned) from
    // this process would count this process's resident pages in its own peak.
    const std::string peakFile = outputPath + ".peak";
    std::vector<std::string> command{"/usr/bin/time", "-f", "%M", "-o", peakFile};
    command.insert(command.end(), argv.begin(), argv.end());
    std::vector<char*> args;
    for (const auto& a : command) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    for (const auto& e : extraEnv) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);

    MeasuredRun run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // GNU time writes "Command exited with non-zero status N" before the figure.
    std::ifstream peak(peakFile);
    std::string line, last;
    while (std::getline(peak, line))
        if (!line.empty()) last = line;
    run.peakMiB = std::atof(last.c_str()) / 1024.0;  // KiB
    return run;
}

}  // namespace scalebench
