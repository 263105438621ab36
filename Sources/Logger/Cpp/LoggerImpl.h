#pragma once

#include <map>
#include <string>

#include <log4cplus/loglevel.h>

#include "Logger/Cpp/MdcParameter.h"

namespace Cpp {

// Keeps the identity values until logging is configured, configures
// log4cplus from the built-in properties and writes records at their level
// into one named logger. Texts are UTF-8 bytes.
class LoggerImpl {
public:
    void setProcess(const std::string& process);
    void setEulatorId(const std::string& emulatorId);
    void setInstallationId(const std::string& installationId);
    void setVersion(const std::string& version);
    void setLoggerName(const std::string& loggerName);

    // Configures log4cplus with the log file at the given path, then puts
    // every stored identity value into the calling thread's MDC.
    void initLogger(const std::string& logFilePath);

    void logInfo(const std::string& message);
    void logDebug(const std::string& message);
    void logWarn(const std::string& message);
    void logError(const std::string& message);
    void logFatal(const std::string& message);

private:
    void store(MdcParameter parameter, const std::string& value);
    void log(log4cplus::LogLevel level, const std::string& message, const char* file, int line,
             const char* function);

    std::map<MdcParameter, std::string> _mdcParameters;
    std::string _loggerName;
};

} // namespace Cpp
