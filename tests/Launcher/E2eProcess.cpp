/*
 * Starts a program through posix_spawn and collects its result. The constructor queues the
 * descriptor changes, builds the argument and environment lists, and spawns while the signal setup
 * is in force; failures of the pipe or the spawn throw std::system_error. From then on pid says
 * whether there is a child to act on: running, signal and the destructor do nothing once wait has
 * reaped it and set pid to -1. Output travels through files in outputFolder, which wait reads
 * after the child has ended.
 */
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

// Owns the list of descriptor changes that the child makes, in the order added, before the program
// starts. The parent's own descriptors stay as they are.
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
    void close(int fd) { posix_spawn_file_actions_addclose(&actions, fd); }
    void duplicate(int from, int to) { posix_spawn_file_actions_adddup2(&actions, from, to); }
    const posix_spawn_file_actions_t* get() const { return &actions; }

private:
    posix_spawn_file_actions_t actions;
};

// The child's signal dispositions and mask. posix_spawn can reset a
// disposition but not ignore one, so the ignored signals are ignored here
// for the moment of the start, and the child inherits that.
class SpawnSignals {
public:
    explicit SpawnSignals(const StartOptions& options) : ignored(options.ignoredSignals) {
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigfillset(&defaults);
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int number : options.blockedSignals)
            sigaddset(&blocked, number);
        for (int number : ignored) {
            // The child resets the signals in defaults after it is created, which would undo an
            // inherited SIG_IGN. With SIGTERM in ignored, the set holds the other signals and
            // SIGTERM stays ignored across the exec.
            sigdelset(&defaults, number);
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigaction(number, &ignore, &saved.emplace_back());
        }
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setsigmask(&attributes, &blocked);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    // Restores this process's own dispositions. saved[i] belongs to ignored[i], as the constructor
    // filled both in the same order.
    ~SpawnSignals() {
        for (std::size_t i = 0; i < ignored.size(); ++i)
            sigaction(ignored[i], &saved[i], nullptr);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSignals(const SpawnSignals&) = delete;
    SpawnSignals& operator=(const SpawnSignals&) = delete;

    const posix_spawnattr_t* get() const { return &attributes; }

private:
    posix_spawnattr_t attributes;
    std::vector<int> ignored;
    std::vector<struct sigaction> saved;
};

// The write end of a pipe whose read end is closed.
int brokenPipe() {
    int ends[2];
    // Close-on-exec keeps this descriptor itself out of the started program; the copy that dup2
    // makes at standard error does not carry the flag.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");
    ::close(ends[0]);
    return ends[1];
}

// The texts as the null-terminated pointer list that exec takes.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// A run with closed streams creates neither output file and one with a broken pipe no stderr file;
// an absent file reads as empty.
std::string readIfThere(const fs::path& path) {
    return fs::exists(path) ? readFile(path) : std::string();
}

} // namespace

ChildProcess::ChildProcess(const fs::path& program, const Environment& environment,
                           const fs::path& outputFolder, const StartOptions& options)
    : outputFolder(outputFolder) {
    fs::create_directories(outputFolder);
    SpawnActions actions;
    int pipeEnd = -1;
    if (options.closeStandardStreams) {
        for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
            actions.close(fd);
    } else {
        actions.redirect(STDIN_FILENO, "/dev/null");
        actions.redirect(STDOUT_FILENO, outputFolder / "stdout");
        if (options.stderrBrokenPipe)
            actions.duplicate(pipeEnd = brokenPipe(), STDERR_FILENO);
        else
            actions.redirect(STDERR_FILENO, outputFolder / "stderr");
    }

    std::vector<std::string> entries;
    for (const auto& [name, value] : environment)
        entries.push_back(name + "=" + value);
    std::vector<char*> envp = pointersTo(entries);
    const std::string path = program.string();
    std::vector<std::string> words{path};
    words.insert(words.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv = pointersTo(words);

    started = std::chrono::steady_clock::now();
    int error = 0;
    {
        const SpawnSignals signals(options);
        error =
            posix_spawn(&pid, path.c_str(), actions.get(), signals.get(), argv.data(), envp.data());
    }
    if (pipeEnd >= 0)
        ::close(pipeEnd);
    // posix_spawn returns its error number instead of setting errno, so the pipe end can be closed
    // first without losing it.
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
    // With WNOHANG, waitid also succeeds when the child has not ended, leaving si_pid at 0.
    // WNOWAIT keeps an ended child waitable, so that a later wait still gets its status and usage.
    siginfo_t info{};
    if (pid <= 0 ||
        ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return false;
    return info.si_pid == 0;
}

void ChildProcess::signal(int number) const {
    if (pid > 0)
        ::kill(pid, number);
}

// Blocks until the child ends, retrying when a signal interrupts the call. An exit with 3 gives
// exited true and exitCode 3; death by SIGKILL gives false and 9. Call it once per child, since it
// gives up pid.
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
    // The system may reuse the number of a reaped child, so it must not be signalled again.
    pid = -1;
    result.exited = WIFEXITED(status);
    result.exitCode = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    result.peakResidentKiB = usage.ru_maxrss;
    result.out = readIfThere(outputFolder / "stdout");
    result.err = readIfThere(outputFolder / "stderr");
    return result;
}

} // namespace palvorin::e2e
