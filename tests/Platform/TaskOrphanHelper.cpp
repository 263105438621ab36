#include <fstream>

#include "Platform/Task.h"

// Starts a child that sleeps a long time, writes its pid to the file named by
// the first argument and returns without waiting for it.
int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const auto task = platform::Task::create();
    task->setLaunchPath("/bin/sleep");
    task->setArguments({"60"});
    task->setTerminationHandler([](platform::Task&) {});
    if (task->launch() || !task->isRunning()) {
        return 1;
    }
    std::ofstream(argv[1]) << task->processIdentifier();
    return 0;
}
