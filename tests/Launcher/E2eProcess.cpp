#include "E2eProcess.h"

#include "E2eFiles.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace palvorin::e2e {

namespace {

class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    void redirect(int fd, const fs::path& file) {
        posix_spawn_file_actions_addopen(&actions, fd, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    }
    const posix_spawn_file_actions_t* get() const { return &actions; }

private:
    posix_spawn_file_actions_t actions;
};

} // namespace

ChildProcess::ChildProcess(const fs::path& program, const Environment& environment,
                           const fs::path& outputFolder, const std::vector<std::string>& arguments)
    : outputFolder(outputFolder) {
    fs::create_directories(outputFolder);
    SpawnActions actions;
    actions.redirect(STDIN_FILENO, "/dev/null");
    actions.redirect(STDOUT_FILENO, outputFolder / "stdout");
    actions.redirect(STDERR_FILENO, outputFolder / "stderr");

    std::vector<std::string> entries;
    for (const auto& [name, value] : environment)
        entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string path = program.string();
    std::vector<std::string> words = arguments;
    std::vector<char*> argv{path.data()};
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    started = std::chrono::steady_clock::now();
    const int error =
        posix_spawn(&pid, path.c_str(), actions.get(), nullptr, argv.data(), envp.data());
    if (error != 0)
        throw std::system_error(error, std::generic_category(), "posix_spawn " + path);
}

ChildProcess::~ChildProcess() {
    if (pid <= 0)
        return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

bool ChildProcess::running() const {
    siginfo_t info{};
    if (pid <= 0 ||
        ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return false;
    return info.si_pid == 0;
}

RunResult ChildProcess::wait() {
    int status = 0;
    rusage usage{};
    pid_t done;
    do {
        done = ::wait4(pid, &status, 0, &usage);
    } while (done < 0 && errno == EINTR);
    if (done < 0)
        throw std::system_error(errno, std::generic_category(), "wait4");
    RunResult result;
    result.wall = std::chrono::steady_clock::now() - started;
    pid = -1;
    result.exited = WIFEXITED(status);
    result.exitCode = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    result.peakResidentKiB = usage.ru_maxrss;
    result.out = readFile(outputFolder / "stdout");
    result.err = readFile(outputFolder / "stderr");
    return result;
}

} // namespace palvorin::e2e
