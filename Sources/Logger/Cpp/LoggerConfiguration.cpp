/*
 * Composes the log4cplus property text from fixed lines, two log service settings and the log
 * file's path. Each setting comes from its environment variable if the value passes that setting's
 * check, otherwise from the build. What reaches the text has to stay within one property line,
 * which the checks on settings and path ensure. The environment is read anew on each call and
 * nothing is cached.
 */
#include "Logger/Cpp/LoggerConfiguration.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace Cpp {

namespace {

// One more than the longest key, the 52 characters of the ConversionPattern line. A longer key
// would make the unsigned subtraction in appendLine wrap round, so this has to grow with the keys.
constexpr std::size_t keyWidth = 53;

bool isAsciiAlphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// An empty value is refused explicitly, because all_of is true for an empty range.
bool consistsOf(std::string_view value, std::string_view punctuation) {
    return !value.empty() && std::all_of(value.begin(), value.end(), [&](char c) {
        return isAsciiAlphanumeric(c) || punctuation.find(c) != std::string_view::npos;
    });
}

// A setting's build value, checked when CMake configures, and its variable.
struct Setting {
    const char* variable;
    const char* buildValue;
    bool (*fits)(std::string_view);
};

// The index ties this setting to the order of logServiceSettingVariables: the server's variable
// comes first, the token's second.
constexpr Setting serverSetting{logServiceSettingVariables[0], PALVORIN_LOG_SERVER_DEFAULT,
                                isHostSetting};
constexpr Setting tokenSetting{logServiceSettingVariables[1], PALVORIN_LOG_TOKEN_DEFAULT,
                               isTokenSetting};

// The variable's value, or an empty one when it is unset.
std::string_view environmentValue(const Setting& setting) {
    // The view points into the environment's own storage, so it is valid only until that variable
    // changes; settingValue copies it.
    const char* value = std::getenv(setting.variable);
    return value != nullptr ? value : "";
}

bool isIgnored(const Setting& setting) {
    const std::string_view value = environmentValue(setting);
    // Empty is not reported, since it counts as unset and not as a wrong value.
    return !value.empty() && !setting.fits(value);
}

std::string settingValue(const Setting& setting) {
    const std::string_view value = environmentValue(setting);
    // With "logs.example" the server variable wins; with "a b" the blank fails the check and the
    // build value is used.
    return value.empty() || isIgnored(setting) ? setting.buildValue : std::string(value);
}

void appendLine(std::string& text, std::string_view key, std::string_view value) {
    text.append(key);
    text.append(keyWidth - key.size(), ' ');
    text.append("= ");
    text.append(value);
    text.append("\r\n");
}

} // namespace

bool fitsPropertyText(std::string_view value) {
    return value.find_first_of("\r\n") == std::string_view::npos &&
           value.find("${") == std::string_view::npos;
}

bool isHostSetting(std::string_view value) {
    // Neither line breaks nor "$" are among the accepted characters, so a value that passes also
    // meets fitsPropertyText; the same holds for tokens.
    return consistsOf(value, ".-:");
}

bool isTokenSetting(std::string_view value) {
    return consistsOf(value, "-_");
}

LogServiceSettings logServiceSettings() {
    return {settingValue(serverSetting), settingValue(tokenSetting)};
}

std::vector<std::string> ignoredSettingVariables() {
    std::vector<std::string> variables;
    for (const Setting& setting : {serverSetting, tokenSetting}) {
        if (isIgnored(setting)) {
            variables.emplace_back(setting.variable);
        }
    }
    return variables;
}

std::string loggerConfigurationText(const LogServiceSettings& settings) {
    // The views of the two settings borrow from the parameter, so this table must not outlive the
    // call. The array size must match the entries: with too few, the empty rest would be written
    // as lines without a key.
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
    // The file line comes last and needs no line end. A path that does not fit leaves the value
    // empty, while the log service appender stays configured.
    return loggerConfigurationText(logServiceSettings()) + "log4cplus.appender.RLogFile.File = " +
           (fitsPropertyText(logFilePath) ? logFilePath : std::string());
}

} // namespace Cpp
