#include "RemoteLog/LogglyAppender.h"

#include <memory>
#include <stdexcept>
#include <utility>

#include <log4cplus/helpers/loglog.h>
#include <log4cplus/spi/factory.h>
#include <log4cplus/thread/syncprims.h>

#include "RemoteLog/JsonEvent.h"
#include "RemoteLog/LogServiceLimits.h"
#include "RemoteLog/MessageQueue.h"

namespace log4cplus {

LogglyAppender::LogglyAppender(const helpers::Properties& properties)
    : Appender(properties), logServer(properties.getProperty(LOG4CPLUS_TEXT("logServer"))),
      token(properties.getProperty(LOG4CPLUS_TEXT("token"))),
      currentHost(properties.getProperty(LOG4CPLUS_TEXT("currentHost"))) {
    properties.getBool(ipv6, LOG4CPLUS_TEXT("IPv6"));
    initFlusher();
}

LogglyAppender::LogglyAppender(const tstring& host, const tstring& token,
                               const tstring& currentHost, bool ipv6)
    : logServer(host), token(token), currentHost(currentHost), ipv6(ipv6) {
    initFlusher();
}

LogglyAppender::~LogglyAppender() {
    try {
        destructorImpl();
    } catch (const std::exception& e) {
        helpers::getLogLog().error(LOG4CPLUS_TEXT("LogglyAppender::~LogglyAppender()- ") +
                                   LOG4CPLUS_C_STR_TO_TSTRING(e.what()));
    } catch (...) {
        helpers::getLogLog().error(
            LOG4CPLUS_TEXT("LogglyAppender::~LogglyAppender()- close failed"));
    }
}

void LogglyAppender::initFlusher() {
    flusher = helpers::SharedObjectPtr<helpers::FlusherThread>(
        new helpers::FlusherThread(*this, FLUSH_PERIOD_MILLIS));
    try {
        flusher->start();
    } catch (...) {
        // log4cplus cannot destroy a thread object that never started: keep
        // it alive for good, and let the configurator report the failure.
        flusher->addReference();
        flusher = nullptr;
        closed = true;
        throw;
    }
}

void LogglyAppender::ftcFlush() {
    thread::MutexGuard guard(access_mutex);
    sendMessages();
}

void LogglyAppender::close() {
    // The library's shutdown closes the appender and destructorImpl would
    // close it again; the flusher can be joined only once.
    if (closed)
        return;
    helpers::getLogLog().debug(LOG4CPLUS_TEXT("Entering LogglyAppender::close()..."));

    // Not under access_mutex: a callback in progress may be waiting for it.
    flusher->terminate();

    thread::MutexGuard guard(access_mutex);
    sendMessages();
    closed = true;
}

void LogglyAppender::append(const spi::InternalLoggingEvent& event) {
    std::string line;
    try {
        line = formatJsonEvent(event);
    } catch (const std::runtime_error& e) {
        helpers::getLogLog().error(LOG4CPLUS_TEXT("LogglyAppender::append() - ") +
                                       LOG4CPLUS_C_STR_TO_TSTRING(e.what()),
                                   false);
        return;
    }
    if (line.size() > MAX_MESSAGE_SIZE) {
        helpers::getLogLog().error(
            LOG4CPLUS_TEXT("LogglyAppender::append() - max message size exceeded, message ignored"),
            false);
        return;
    }

    thread::MutexGuard guard(access_mutex);
    // The line is not used again: it moves into the queue uncopied.
    pushMessage(messages, std::move(line));
    if (totalSize(messages) > MAX_BATCH_SIZE || messages.size() >= MAX_BATCH_MESSAGES)
        sendMessages();
}

void registerLogglyAppenderFactory() {
    spi::getAppenderFactoryRegistry().put(
        std::make_unique<spi::FactoryTempl<LogglyAppender, spi::AppenderFactory>>(
            LOG4CPLUS_TEXT("log4cplus::LogglyAppender")));
}

namespace {

// Registers the factory before main(), so any configuration can name the
// class. log4cplus, a shared library, has initialised itself by then.
struct FactoryRegistration {
    FactoryRegistration() { registerLogglyAppenderFactory(); }
} const factoryRegistration;

} // namespace

} // namespace log4cplus
