#include "Logger/Cpp/LoggerConfiguration.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace Cpp {

namespace {

constexpr std::size_t keyWidth = 53;

// A value from the environment becomes part of a property text, so one that
// could start a property line of its own is not taken.
bool isSingleLine(std::string_view value) {
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string setting(const char* variable, const char* buildDefault) {
    const char* value = std::getenv(variable);
    return value != nullptr && isSingleLine(value) ? value : buildDefault;
}

void appendLine(std::string& text, std::string_view key, std::string_view value) {
    text.append(key);
    text.append(keyWidth - key.size(), ' ');
    text.append("= ");
    text.append(value);
    text.append("\r\n");
}

} // namespace

LogServiceSettings logServiceSettings() {
    return {setting("PALVORIN_LOG_SERVER", PALVORIN_LOG_SERVER_DEFAULT),
            setting("PALVORIN_LOG_TOKEN", PALVORIN_LOG_TOKEN_DEFAULT)};
}

std::string loggerConfigurationText(const LogServiceSettings& settings) {
    const std::array<std::pair<std::string_view, std::string_view>, 11> lines{{
        {"log4cplus.rootLogger", "DEBUG, RLogFile, LogglyLog"},
        {"log4cplus.additivity", "true"},
        {"log4cplus.appender.RLogFile", "log4cplus::RollingFileAppender"},
        {"log4cplus.appender.RLogFile.MaxFileSize", "1MB"},
        {"log4cplus.appender.RLogFile.MaxBackupIndex", "5"},
        {"log4cplus.appender.RLogFile.ImmediateFlush", "true"},
        {"log4cplus.appender.RLogFile.layout", "log4cplus::PatternLayout"},
        {"log4cplus.appender.RLogFile.layout.ConversionPattern",
         "%-5p [%D{%Y-%m-%d %H:%M:%S.%q}][%t][%c] - %m%n"},
        {"log4cplus.appender.LogglyLog", "log4cplus::LogglyAppender"},
        {"log4cplus.appender.LogglyLog.logServer", settings.logServer},
        {"log4cplus.appender.LogglyLog.token", settings.token},
    }};
    std::string text;
    for (const auto& [key, value] : lines) {
        appendLine(text, key, value);
    }
    return text;
}

std::string makeLoggerConfiguration(const std::string& logFilePath) {
    return loggerConfigurationText(logServiceSettings()) +
           "log4cplus.appender.RLogFile.File = " + logFilePath;
}

} // namespace Cpp
