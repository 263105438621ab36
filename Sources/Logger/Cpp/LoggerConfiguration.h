#pragma once

#include <string>
#include <string_view>

namespace Cpp {

// Where the log service appender posts: its collector host and customer token.
struct LogServiceSettings {
    std::string logServer;
    std::string token;
};

// The build's settings, each overridden by PALVORIN_LOG_SERVER or
// PALVORIN_LOG_TOKEN when that variable is set in the environment.
LogServiceSettings logServiceSettings();

// The built-in log4cplus properties for the given log service settings:
// eleven lines, each ending in CR LF.
std::string loggerConfigurationText(const LogServiceSettings& settings);

// The built-in properties for the current settings, followed by the line
// that names the log file.
std::string makeLoggerConfiguration(const std::string& logFilePath);

} // namespace Cpp
