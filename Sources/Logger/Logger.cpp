#include "Logger/Logger.h"

#include <log4cplus/logger.h>

Logger* Logger::shared() {
    // Never released: the logger outlives every caller, the logging shutdown
    // at exit included.
    static Logger* sharedLogger = nullptr;
    if (sharedLogger == nullptr) {
        sharedLogger = new Logger();
    }
    return sharedLogger;
}

Logger::Logger() {
    wrapped.setLoggerName("brinwell");
    // Makes "brinwell" exist in the hierarchy before any configuration, and
    // registers its release for exit before initLogger registers the
    // logging shutdown, so the shutdown comes first.
    static const log4cplus::Logger loggerInstance = log4cplus::Logger::getInstance("brinwell");
}

std::string Logger::converToCppString(const OptionalString& string) const {
    return string ? *string : std::string();
}

void Logger::setProcess(const OptionalString& process) {
    wrapped.setProcess(converToCppString(process));
}

void Logger::setEulatorId(const OptionalString& emulatorId) {
    wrapped.setEulatorId(converToCppString(emulatorId));
}

void Logger::setInstallationId(const OptionalString& installationId) {
    wrapped.setInstallationId(converToCppString(installationId));
}

void Logger::setVersion(const OptionalString& version) {
    wrapped.setVersion(converToCppString(version));
}

void Logger::initLogger(const OptionalString& logFilePath) {
    wrapped.initLogger(converToCppString(logFilePath));
}
