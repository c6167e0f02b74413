#pragma once
// Runs the logging probe in a child process with an environment of the test's making and
// collects what it wrote.

#include <map>
#include <string>
#include <vector>

struct ProbeResult {
    int exitCode = -1; // -1: killed, or did not end in time
    std::string out;
    std::string err;
};

// Variables set or removed on top of this process's environment.
struct ProbeEnvironment {
    std::map<std::string, std::string> set;
    std::vector<std::string> unset;
};

// workDir receives the output files. A probe that has not ended after 60 s is killed.
ProbeResult runProbe(const std::vector<std::string>& args, const ProbeEnvironment& environment,
                     const std::string& workDir);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);
