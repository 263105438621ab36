#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "Platform/Error.h"

namespace platform {

// A child process, started like the Mac's NSTask: the program at the launch
// path with the arguments, in the current folder, with this process's
// environment (unless one is set) and standard input, output and error. File
// descriptors other than those three are not passed on. The child starts
// with every signal at its default action and none blocked, whatever this
// process ignores or blocks. The settings take effect at `launch`.
//
// Once launched, a watcher thread waits for the child; when it ends, the
// termination handler runs on that thread. The watcher keeps the task alive
// until then and blocks nothing else: the parent may exit while the child
// runs on, and nobody waits for it or stops it.
class Task : public std::enable_shared_from_this<Task> {
public:
    using TerminationHandler = std::function<void(Task&)>;

    static std::shared_ptr<Task> create();

    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    void setLaunchPath(std::string launchPath);
    void setArguments(std::vector<std::string> arguments);
    void setCurrentDirectoryPath(std::string currentDirectoryPath);
    // The child's whole environment, as "NAME=value" entries.
    void setEnvironment(std::vector<std::string> environment);
    void setTerminationHandler(TerminationHandler handler);

    // Starts the child. Returns the error when it could not be started, for
    // example when the launch path or the current folder does not exist; a
    // task is launched at most once.
    std::optional<Error> launch();

    // Whether the child has been started and has not ended yet.
    bool isRunning() const;

    // The child's process id; 0 before a successful launch.
    pid_t processIdentifier() const { return _pid; }

private:
    Task() = default;

    std::optional<Error> spawn();
    void watch(const TerminationHandler& handler);

    std::string _launchPath;
    std::vector<std::string> _arguments;
    std::string _currentDirectoryPath;
    std::optional<std::vector<std::string>> _environment;
    TerminationHandler _handler;
    bool _launched = false;
    pid_t _pid = 0;
    std::atomic<bool> _ended{false};
};

} // namespace platform
