/*
 * Connects stored identity values and level messages to log4cplus. The setters fill a map,
 * initLogger configures the library and then moves the map's values into the diagnostic context,
 * and the level methods pass through one private log method. The logger's name is read at each
 * record, so it has to be set before the first.
 */
#include "Logger/Cpp/LoggerImpl.h"

#include <sstream>

#include <log4cplus/configurator.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>
#include <log4cplus/mdc.h>

#include "Logger/Cpp/LoggerConfiguration.h"

namespace Cpp {

void LoggerImpl::setProcess(const std::string& process) {
    store(MdcParameter::Process, process);
}

void LoggerImpl::setEulatorId(const std::string& emulatorId) {
    store(MdcParameter::EmulatorId, emulatorId);
}

void LoggerImpl::setInstallationId(const std::string& installationId) {
    store(MdcParameter::InstallationId, installationId);
}

void LoggerImpl::setVersion(const std::string& version) {
    store(MdcParameter::Version, version);
}

void LoggerImpl::setLoggerName(const std::string& loggerName) {
    _loggerName = loggerName;
}

void LoggerImpl::initLogger(const std::string& logFilePath) {
    // Created by the first call, so it is the last static object made and the
    // first destroyed: log4cplus shuts down, posting what is still queued,
    // while everything else still exists.
    static log4cplus::Initializer initializer;

    // The configurator reads its properties from a stream, so the text is built in memory and no
    // configuration file is needed.
    std::istringstream stream(makeLoggerConfiguration(logFilePath));
    log4cplus::PropertyConfigurator configurator(stream, log4cplus::Logger::getDefaultHierarchy(),
                                                 0);
    configurator.configure();

    // The diagnostic context belongs to one thread: records written from another thread would lack
    // these values.
    log4cplus::MDC& mdc = log4cplus::getMDC();
    for (const auto& [parameter, value] : _mdcParameters) {
        // at() throws for a parameter without a key, so a new one needs its entry in
        // mdcParameterKeys before it is stored.
        mdc.put(mdcParameterKeys.at(parameter), value);
    }
}

void LoggerImpl::logInfo(const std::string& message) {
    // File, line and function are those of this wrapper, not of the code that logs.
    log(log4cplus::INFO_LOG_LEVEL, message, __FILE__, __LINE__, __PRETTY_FUNCTION__);
}

// Debug messages are dropped here, whatever level the configuration allows.
void LoggerImpl::logDebug(const std::string&) {}

void LoggerImpl::logWarn(const std::string& message) {
    log(log4cplus::WARN_LOG_LEVEL, message, __FILE__, __LINE__, __PRETTY_FUNCTION__);
}

void LoggerImpl::logError(const std::string& message) {
    log(log4cplus::ERROR_LOG_LEVEL, message, __FILE__, __LINE__, __PRETTY_FUNCTION__);
}

void LoggerImpl::logFatal(const std::string& message) {
    log(log4cplus::FATAL_LOG_LEVEL, message, __FILE__, __LINE__, __PRETTY_FUNCTION__);
}

void LoggerImpl::store(MdcParameter parameter, const std::string& value) {
    // A second value for the same parameter replaces the first.
    _mdcParameters.insert_or_assign(parameter, value);
}

void LoggerImpl::log(log4cplus::LogLevel level, const std::string& message, const char* file,
                     int line, const char* function) {
    // getInstance returns the existing logger of that name, so configuration made earlier applies
    // to it.
    const log4cplus::Logger logger = log4cplus::Logger::getInstance(_loggerName);
    if (!logger.isEnabledFor(level)) {
        return;
    }
    // log4cplus keeps this stream per thread and empties it on each call, so no text of an earlier
    // record is left in it.
    log4cplus::tostringstream& stream = log4cplus::detail::get_macro_body_oss();
    stream << message;
    // The forced call does not test the level again, which is why the check above has to come
    // first.
    log4cplus::detail::macro_forced_log(logger, level, stream.str(), file, line, function);
}

} // namespace Cpp
