/*
 * Starts a child with posix_spawn and follows it from a detached thread. The setters only store
 * values; launch has spawn turn them into the child's arguments, environment and attributes, then
 * hands the task to watch. That thread alone reaps the child, records the end in _ended and calls
 * the handler, while isRunning may ask about the child in the meantime without taking its status.
 */
#include "Platform/Task.h"

#include <cerrno>
#include <csignal>
#include <system_error>
#include <thread>
#include <utility>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/FileManager.h"

namespace platform {
namespace {

class SpawnSettings {
public:
    explicit SpawnSettings(const std::string& currentDirectoryPath) {
        posix_spawn_file_actions_init(&_actions);
        posix_spawnattr_init(&_attributes);
        if (!currentDirectoryPath.empty()) {
            posix_spawn_file_actions_addchdir_np(&_actions, currentDirectoryPath.c_str());
        }
        posix_spawn_file_actions_addclosefrom_np(&_actions, STDERR_FILENO + 1);
        // The caller may be a thread that blocks signals, or a process that
        // ignores some; the child starts clean.
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&_attributes, &none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigdefault(&_attributes, &all);
        // Without these flags posix_spawn would ignore the mask and the default set stored above.
        posix_spawnattr_setflags(&_attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;
    ~SpawnSettings() {
        posix_spawnattr_destroy(&_attributes);
        posix_spawn_file_actions_destroy(&_actions);
    }

    const posix_spawn_file_actions_t* actions() const { return &_actions; }
    const posix_spawnattr_t* attributes() const { return &_attributes; }

private:
    posix_spawn_file_actions_t _actions;
    posix_spawnattr_t _attributes;
};

// The texts as a null-terminated array, after `first` if one is given.
std::vector<char*> pointersTo(std::vector<std::string>& texts, char* first = nullptr) {
    // The pointers refer to the strings' own storage, so the texts must stay unchanged while the
    // array is used. "/bin/ls" with the argument "-l" gives "/bin/ls", "-l", null.
    std::vector<char*> pointers;
    if (first != nullptr) {
        pointers.push_back(first);
    }
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

std::shared_ptr<Task> Task::create() {
    // The task must be owned by a shared_ptr, because launch calls shared_from_this.
    return std::shared_ptr<Task>(new Task());
}

void Task::setLaunchPath(std::string launchPath) {
    _launchPath = std::move(launchPath);
}

void Task::setArguments(std::vector<std::string> arguments) {
    _arguments = std::move(arguments);
}

void Task::setCurrentDirectoryPath(std::string currentDirectoryPath) {
    _currentDirectoryPath = std::move(currentDirectoryPath);
}

void Task::setEnvironment(std::vector<std::string> environment) {
    _environment = std::move(environment);
}

void Task::setTerminationHandler(TerminationHandler handler) {
    _handler = std::move(handler);
}

std::optional<Error> Task::launch() {
    if (_launched) {
        return Error::posix(EALREADY, _launchPath);
    }
    // A failed start leaves _launched false, so launch may be called again.
    if (std::optional<Error> failure = spawn()) {
        return failure;
    }
    _launched = true;
    try {
        // The thread holds its own reference to the task and a copy of the handler; a handler set
        // after launch has no effect.
        std::thread([self = shared_from_this(), handler = _handler] {
            self->watch(handler);
        }).detach();
    } catch (const std::system_error&) {
        // Without a watcher the child still runs; only its end goes unnoticed.
    }
    return std::nullopt;
}

std::optional<Error> Task::spawn() {
    std::vector<char*> argv = pointersTo(_arguments, _launchPath.data());
    std::vector<char*> envp;
    if (_environment) {
        envp = pointersTo(*_environment);
    }
    const SpawnSettings settings(_currentDirectoryPath);
    pid_t pid = 0;
    // posix_spawn returns the error number itself.
    const int failure =
        posix_spawn(&pid, _launchPath.c_str(), settings.actions(), settings.attributes(),
                    argv.data(), _environment ? envp.data() : environ);
    if (failure != 0) {
        // A missing folder and a missing program can give the same error number, so the folder is
        // checked to name the right path.
        const bool folderMissing =
            !_currentDirectoryPath.empty() && !isDirectory(_currentDirectoryPath);
        return Error::posix(failure, folderMissing ? _currentDirectoryPath : _launchPath);
    }
    _pid = pid;
    return std::nullopt;
}

void Task::watch(const TerminationHandler& handler) {
    int status = 0;
    while (waitpid(_pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Set before the handler runs, so isRunning is already false inside it.
    _ended = true;
    if (handler) {
        handler(*this);
    }
}

bool Task::isRunning() const {
    if (!_launched || _ended) {
        return false;
    }
    // Look without reaping: the watcher collects the child.
    siginfo_t info{};
    // With WNOHANG a child that has not ended leaves si_pid at the zero set above. The call fails
    // once the watcher has reaped the child, even if _ended is not set yet, and that also counts
    // as not running.
    if (waitid(P_PID, static_cast<id_t>(_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        return false;
    }
    return info.si_pid == 0;
}

} // namespace platform
