// Cost of the log service appender on the logging path.
//
// The "Queued" benchmarks and the "Append" ones time only records that leave
// the queue below its limits (BatchTiming.h); the "Amortized" one times every
// record, posts included. The log
// service is a loopback responder that answers at once, on port 80, so run
// this inside scripts/sandbox.

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <log4cplus/configurator.h>
#include <log4cplus/hierarchy.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>
#include <log4cplus/mdc.h>
#include <log4cplus/spi/loggingevent.h>

#include "BatchTiming.h"
#include "LogglyAppenderTestPeer.h"
#include "RemoteLog/LogglyAppender.h"

namespace {

using palvorin::bench::Clock;
using palvorin::bench::LoopbackResponder;
using palvorin::bench::recordUntilPosted;
using palvorin::bench::reportPerRecord;
using palvorin::bench::timeBatches;

const std::string kMessage(100, 'm');

void setIdentity() {
    auto& mdc = log4cplus::getMDC();
    mdc.put("emulatorId", "0123456789ABCDEF0123456789ABCDEF");
    mdc.put("installationId", "c0ffee00-1234-5678-9abc-def012345678");
    mdc.put("process", "Palvorin Game");
    mdc.put("version", "1.2.3.0");
}

// The built-in configuration's two appenders, or its file appender alone.
std::string configuration(const std::string& logFile, bool withLogService) {
    std::string text = std::string("log4cplus.rootLogger=DEBUG, RLogFile") +
                       (withLogService ? ", LogglyLog" : "") +
                       "\n"
                       "log4cplus.appender.RLogFile=log4cplus::RollingFileAppender\n"
                       "log4cplus.appender.RLogFile.MaxFileSize=1MB\n"
                       "log4cplus.appender.RLogFile.MaxBackupIndex=5\n"
                       "log4cplus.appender.RLogFile.ImmediateFlush=true\n"
                       "log4cplus.appender.RLogFile.layout=log4cplus::PatternLayout\n"
                       "log4cplus.appender.RLogFile.layout.ConversionPattern="
                       "%-5p [%D{%Y-%m-%d %H:%M:%S.%q}][%t][%c] - %m%n\n"
                       "log4cplus.appender.RLogFile.File=" +
                       logFile + "\n";
    if (withLogService)
        text += "log4cplus.appender.LogglyLog=log4cplus::LogglyAppender\n"
                "log4cplus.appender.LogglyLog.logServer=127.0.0.1\n"
                "log4cplus.appender.LogglyLog.token=11111111-2222-3333-4444-555555555555\n";
    return text;
}

class Setup {
public:
    explicit Setup(bool withLogService) {
        char folder[] = "/tmp/palvorin-bench.XXXXXX";
        dir = ::mkdtemp(folder);
        std::istringstream text(configuration(dir + "/bench.log", withLogService));
        log4cplus::PropertyConfigurator(text, hierarchy).configure();
        setIdentity();
    }
    ~Setup() {
        hierarchy.shutdown();
        std::filesystem::remove_all(dir);
    }

    log4cplus::Logger logger() { return hierarchy.getInstance("brinwell"); }
    const LoopbackResponder& responder() const { return loopback; }

private:
    std::string dir;
    LoopbackResponder loopback;
    log4cplus::Hierarchy hierarchy;
};

void recordsBelowLimits(benchmark::State& state, bool withLogService) {
    Setup setup(withLogService);
    auto logger = setup.logger();
    const auto record = [&] { LOG4CPLUS_INFO(logger, kMessage); };
    // Without the log service, one untimed record keeps the file's work per
    // batch the same.
    timeBatches(state, record, [&] {
        if (withLogService)
            recordUntilPosted(record, setup.responder());
        else
            record();
    });
}

void BM_RecordFileOnlyQueued(benchmark::State& state) {
    recordsBelowLimits(state, false);
}
void BM_RecordFileAndLogServiceQueued(benchmark::State& state) {
    recordsBelowLimits(state, true);
}

// Every record timed, with the log service's posts of 20 lines too.
void recordsAmortized(benchmark::State& state, bool withLogService) {
    Setup setup(withLogService);
    auto logger = setup.logger();
    const auto start = Clock::now();
    for (auto _ : state)
        LOG4CPLUS_INFO(logger, kMessage);
    reportPerRecord(state, Clock::now() - start, state.iterations());
}

void BM_RecordFileAndLogServiceAmortized(benchmark::State& state) {
    recordsAmortized(state, true);
}
void BM_RecordFileOnly(benchmark::State& state) {
    recordsAmortized(state, false);
}

// The appender alone, as log4cplus calls it (doAppend: lock, threshold,
// append), with an event of 100 bytes.
class AppenderAlone {
public:
    AppenderAlone() : appender(new log4cplus::LogglyAppender("127.0.0.1", "token", "", false)) {
        setIdentity();
    }
    ~AppenderAlone() { appender->close(); }

    void record() { appender->doAppend(event); }
    log4cplus::LogglyAppender& operator*() { return *appender; }

private:
    log4cplus::helpers::SharedObjectPtr<log4cplus::LogglyAppender> appender;
    const log4cplus::spi::InternalLoggingEvent event{"brinwell", log4cplus::INFO_LOG_LEVEL,
                                                     kMessage, __FILE__, __LINE__};
};

// Records that do not send, right after the appender's posts.
void BM_AppendWithoutSend(benchmark::State& state) {
    LoopbackResponder responder;
    AppenderAlone alone;
    const auto record = [&] { alone.record(); };
    timeBatches(state, record, [&] { recordUntilPosted(record, responder); });
}

// append with no send at all: between batches the queue is emptied instead
// of posted, so no post's after-effects reach the timed records.
void BM_AppendNeverSending(benchmark::State& state) {
    AppenderAlone alone;
    log4cplus::LogglyAppenderTestPeer::quietFlusher(*alone);
    timeBatches(
        state, [&] { alone.record(); }, [&] { log4cplus::LogglyAppenderTestPeer::clear(*alone); });
}

BENCHMARK(BM_RecordFileOnlyQueued)->UseManualTime();
BENCHMARK(BM_RecordFileAndLogServiceQueued)->UseManualTime();
BENCHMARK(BM_RecordFileOnly);
BENCHMARK(BM_RecordFileAndLogServiceAmortized);
BENCHMARK(BM_AppendWithoutSend)->UseManualTime();
BENCHMARK(BM_AppendNeverSending)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
