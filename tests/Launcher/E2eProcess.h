#pragma once

// Runs a program as a child with exactly the given environment, its standard
// output and error captured in files, and reports how it ended.

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

namespace palvorin::e2e {

namespace fs = std::filesystem;

using Environment = std::map<std::string, std::string>;

struct RunResult {
    bool exited = false; // ended by exit, not by a signal
    int exitCode = -1;   // with exited; otherwise the signal number
    std::string out;
    std::string err;
    std::chrono::duration<double> wall{}; // from the start to the end
    long peakResidentKiB = 0;
};

class ChildProcess {
public:
    // Starts program with the arguments (none by default); its output goes
    // to <outputFolder>/stdout and <outputFolder>/stderr.
    ChildProcess(const fs::path& program, const Environment& environment,
                 const fs::path& outputFolder, const std::vector<std::string>& arguments = {});
    ~ChildProcess(); // a child that was not waited for is killed

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // true while the child has not ended (it is not reaped).
    bool running() const;
    RunResult wait();

private:
    pid_t pid = -1;
    fs::path outputFolder;
    std::chrono::steady_clock::time_point started;
};

} // namespace palvorin::e2e
