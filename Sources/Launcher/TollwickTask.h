#pragma once

#include <string>

#include "Platform/Task.h"

namespace launcher {

// Called when the started Tollwick shell ends; the launcher ignores its end.
void taskTerminationHandler(platform::Task& task);

// Starts Tollwick through the shell with the descriptor's path as its one
// argument, in Tollwick's working folder, and records the command and whether
// the shell runs right after the start. Neither waits for it nor stops it.
void startTollwick(const std::string& descriptorPath);

} // namespace launcher
