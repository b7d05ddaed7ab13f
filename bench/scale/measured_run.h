#pragma once
// A child program run to its end with its wall time and peak resident memory, as
// GNU time reports them (/usr/bin/time, which scripts/setup installs).
#include <string>
#include <vector>

namespace scalebench {

struct MeasuredRun {
    int status = -1;  // exit status, or 128 + signal
    double seconds = 0;
    double peakMiB = 0;
};

// Runs argv[0] with the environment plus `extraEnv`, output to `outputPath`.
MeasuredRun RunMeasured(const std::vector<std::string>& argv, const std::string& outputPath,
                        const std::vector<std::string>& extraEnv = {});

}  // namespace scalebench
