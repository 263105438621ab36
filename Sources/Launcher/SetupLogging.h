#pragma once

#include <string>

#include "Platform/String.h"

namespace launcher {

// Creates the log folder, stores the identity values in the shared Logger and
// configures logging with the log file named after the process. When the log
// folder cannot be created, writes that to the system log and leaves logging
// unconfigured.
void setupLogging();

// The log file's base name: the process name, or, for a bundle without
// CFBundleExecutable, the running executable's file name ("launcher" when
// even that is unknown).
std::string logFileBaseName(const platform::String& processName);

} // namespace launcher
