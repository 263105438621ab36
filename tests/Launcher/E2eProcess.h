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

// How the child starts besides its environment. By default its standard
// input is /dev/null, every signal has its default action and none is
// blocked.
struct StartOptions {
    std::vector<std::string> arguments; // none, as when the icon is opened
    bool closeStandardStreams = false;  // descriptors 0 to 2 closed, no output captured
    bool stderrBrokenPipe = false;      // standard error a pipe whose reader is gone
    std::vector<int> ignoredSignals;
    std::vector<int> blockedSignals;
};

class ChildProcess {
public:
    // Starts program with the options' arguments; its output goes to
    // <outputFolder>/stdout and <outputFolder>/stderr.
    ChildProcess(const fs::path& program, const Environment& environment,
                 const fs::path& outputFolder, const StartOptions& options = {});
    ~ChildProcess(); // a child that was not waited for is killed

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // true while the child has not ended (it is not reaped).
    bool running() const;
    void signal(int number) const;
    RunResult wait();

private:
    pid_t pid = -1;
    fs::path outputFolder;
    std::chrono::steady_clock::time_point started;
};

} // namespace palvorin::e2e
