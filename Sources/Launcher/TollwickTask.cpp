/*
 * Starts Tollwick as a child shell process. The command text is built and logged, a task is fully
 * set up with it, and one launch follows, whose outcome is logged at once. The child gets a
 * filtered copy of this process's environment.
 */
#include "Launcher/TollwickTask.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "Launcher/Command.h"
#include "Launcher/SupportPaths.h"
#include "Logger/Cpp/LoggerConfiguration.h"
#include "Logger/Logger.h"
#include "Platform/Environment.h"

namespace launcher {
namespace {

// This process's environment without the log service's settings: they are
// the launcher's own, and the token is a secret.
std::vector<std::string> tollwickEnvironment() {
    std::vector<std::string> environment = platform::processEnvironment();
    std::erase_if(environment, [](std::string_view entry) {
        // "PALVORIN_LOG_TOKEN=abc" gives "PALVORIN_LOG_TOKEN"; an entry without "=" is taken
        // whole. Names must match in full, so a longer variable with the same beginning stays.
        const std::string_view name = entry.substr(0, entry.find('='));
        return std::ranges::find(Cpp::logServiceSettingVariables, name) !=
               Cpp::logServiceSettingVariables.end();
    });
    return environment;
}

std::shared_ptr<platform::Task> makeTollwickTask(const std::string& command) {
    std::shared_ptr<platform::Task> task = platform::Task::create();
    task->setLaunchPath(shellPath);
    task->setCurrentDirectoryPath(tollwickWorkingFolder);
    // The shell takes the command as one string after "-c" and splits it itself, which is why the
    // path was escaped beforehand.
    task->setArguments({"-c", command});
    task->setEnvironment(tollwickEnvironment());
    task->setTerminationHandler(taskTerminationHandler);
    return task;
}

} // namespace

void taskTerminationHandler(platform::Task&) {}

void startTollwick(const std::string& descriptorPath) {
    const std::string command = tollwickCommand(descriptorPath);
    Logger::shared()->logInfo("Prepared task: {}", command);
    const std::shared_ptr<platform::Task> task = makeTollwickTask(command);
    // launch() returns a value only on failure, so an empty result means the shell was started.
    const bool started = !task->launch().has_value();
    // A shell that has already ended by this check is logged as not running, although its launch
    // succeeded.
    if (started && task->isRunning()) {
        Logger::shared()->logInfo("Task running with arguments: {}", command);
    } else {
        Logger::shared()->logError("Task NOT running with arguments: {}", command);
    }
}

} // namespace launcher
