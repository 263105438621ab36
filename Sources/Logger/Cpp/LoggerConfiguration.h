#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace Cpp {

// The environment variables that override the build's collector host and
// customer token.
inline constexpr std::array<const char*, 2> logServiceSettingVariables{"PALVORIN_LOG_SERVER",
                                                                       "PALVORIN_LOG_TOKEN"};

// Where the log service appender posts: its collector host and customer token.
struct LogServiceSettings {
    std::string logServer;
    std::string token;
};

// Whether a value can go into the property text as it is: no line break,
// which would start a property line of its own, and no "${", which log4cplus
// would replace from the environment.
bool fitsPropertyText(std::string_view value);

// A host name or an IP address: letters, digits, '.', '-' and ':'.
bool isHostSetting(std::string_view value);

// A customer token: letters, digits, '-' and '_'.
bool isTokenSetting(std::string_view value);

// The build's settings, each overridden by PALVORIN_LOG_SERVER or
// PALVORIN_LOG_TOKEN when that variable holds a value of its kind. An empty
// variable counts as unset.
LogServiceSettings logServiceSettings();

// The variables among those two whose values logServiceSettings() ignores
// because they do not fit their kind.
std::vector<std::string> ignoredSettingVariables();

// The built-in log4cplus properties for the given log service settings:
// eleven lines, each ending in CR LF.
std::string loggerConfigurationText(const LogServiceSettings& settings);

// The built-in properties for the current settings, followed by the line
// that names the log file. A path that does not fit the property text is
// left out: the file appender then has no file.
std::string makeLoggerConfiguration(const std::string& logFilePath);

} // namespace Cpp
