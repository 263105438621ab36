#pragma once

#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "Logger/Cpp/LoggerImpl.h"

// A platform text: a string, or none.
using OptionalString = std::optional<std::string>;

// The process-wide object through which the launcher logs. Identity values
// wait here until initLogger configures logging; the level messages format
// their text with {fmt} and hand it to the core.
class Logger {
public:
    // The shared logger, created on first use. Only the main thread logs.
    static Logger* shared();

    std::string converToCppString(const OptionalString& string) const;

    void setProcess(const OptionalString& process);
    void setEulatorId(const OptionalString& emulatorId);
    void setInstallationId(const OptionalString& installationId);
    void setVersion(const OptionalString& version);
    void initLogger(const OptionalString& logFilePath);

    template <typename... Args> void logInfo(fmt::format_string<Args...> format, Args&&... args) {
        wrapped.logInfo(formatted(format, std::forward<Args>(args)...));
    }
    template <typename... Args> void logDebug(fmt::format_string<Args...> format, Args&&... args) {
        wrapped.logDebug(formatted(format, std::forward<Args>(args)...));
    }
    template <typename... Args> void logWarn(fmt::format_string<Args...> format, Args&&... args) {
        wrapped.logWarn(formatted(format, std::forward<Args>(args)...));
    }
    template <typename... Args> void logError(fmt::format_string<Args...> format, Args&&... args) {
        wrapped.logError(formatted(format, std::forward<Args>(args)...));
    }
    template <typename... Args> void logFatal(fmt::format_string<Args...> format, Args&&... args) {
        wrapped.logFatal(formatted(format, std::forward<Args>(args)...));
    }

private:
    Logger();

    template <typename... Args>
    std::string formatted(fmt::format_string<Args...> format, Args&&... args) const {
        return converToCppString(fmt::format(format, std::forward<Args>(args)...));
    }

    Cpp::LoggerImpl wrapped;
};
