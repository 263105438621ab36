#include "Launcher/TollwickTask.h"

#include <memory>

#include "Launcher/Command.h"
#include "Launcher/SupportPaths.h"
#include "Logger/Logger.h"

namespace launcher {
namespace {

std::shared_ptr<platform::Task> makeTollwickTask(const std::string& command) {
    std::shared_ptr<platform::Task> task = platform::Task::create();
    task->setLaunchPath(shellPath);
    task->setCurrentDirectoryPath(tollwickWorkingFolder);
    task->setArguments({"-c", command});
    task->setTerminationHandler(taskTerminationHandler);
    return task;
}

} // namespace

void taskTerminationHandler(platform::Task&) {}

void startTollwick(const std::string& descriptorPath) {
    const std::string command = tollwickCommand(descriptorPath);
    Logger::shared()->logInfo("Prepared task: {}", command);
    const std::shared_ptr<platform::Task> task = makeTollwickTask(command);
    const bool started = !task->launch().has_value();
    if (started && task->isRunning()) {
        Logger::shared()->logInfo("Task running with arguments: {}", command);
    } else {
        Logger::shared()->logError("Task NOT running with arguments: {}", command);
    }
}

} // namespace launcher
