#pragma once

#include <string>

#include "Platform/String.h"

namespace launcher {

// Creates the log folder, stores the identity values in the shared Logger and
// configures logging with the log file named after the process. When the log
// folder cannot be created, writes that to the system log and leaves logging
// unconfigured.
void setupLogging();

// Whether `name` can end the log file's path as it is: a plain file name
// with no control character and no "${", so that the logging configuration
// text takes it unchanged.
bool isPlainLogFileName(const std::string& name);

// The log file's base name: the process name when it is a plain log file
// name, else the running executable's file name when that is one, else
// "launcher".
std::string logFileBaseName(const platform::String& processName);

} // namespace launcher
