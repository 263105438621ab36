// Cost of the log service appender on the logging path.
//
// Every MAX_BATCH_MESSAGES-th record makes the appender post the queue, and
// that post's network time lands on the record that triggered it. The
// "Queued" benchmarks and BM_AppendWithoutSend time only records that leave
// the queue below its limits (19 after each post) and run the one that posts
// untimed; the "Amortized" one times every record, posts included. The log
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

#include "LogglyAppenderTestPeer.h"
#include "LoopbackResponder.h"
#include "RemoteLog/LogServiceLimits.h"
#include "RemoteLog/LogglyAppender.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kTimedRecords = log4cplus::MAX_BATCH_MESSAGES - 1;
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
    const palvorin::bench::LoopbackResponder& responder() const { return loopback; }

private:
    std::string dir;
    palvorin::bench::LoopbackResponder loopback;
    log4cplus::Hierarchy hierarchy;
};

void reportPerRecord(benchmark::State& state, Clock::duration timed, std::size_t records) {
    state.counters["ns_per_record"] =
        std::chrono::duration<double, std::nano>(timed).count() / static_cast<double>(records);
}

using palvorin::bench::LoopbackResponder;

// Times batches of 19 records, which leave the queue below its limits. Between
// batches, untimed records run until the appender has posted; counting to 20
// is not enough, since the flusher's post empties the queue at its own time.
// Without a responder, one untimed record keeps the work per batch the same.
template <typename Record>
void timeBatchesBelowLimits(benchmark::State& state, Record record,
                            const LoopbackResponder* responder) {
    Clock::duration timed{};
    for (auto _ : state) {
        const auto start = Clock::now();
        for (std::size_t i = 0; i < kTimedRecords; ++i)
            record();
        const auto end = Clock::now();
        timed += end - start;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (!responder) {
            record();
            continue;
        }
        const auto answered = responder->answered();
        do
            record();
        while (responder->answered() == answered);
    }
    reportPerRecord(state, timed, state.iterations() * kTimedRecords);
}

void recordsBelowLimits(benchmark::State& state, bool withLogService) {
    Setup setup(withLogService);
    auto logger = setup.logger();
    timeBatchesBelowLimits(
        state, [&] { LOG4CPLUS_INFO(logger, kMessage); },
        withLogService ? &setup.responder() : nullptr);
}

void BM_RecordFileOnlyQueued(benchmark::State& state) {
    recordsBelowLimits(state, false);
}
void BM_RecordFileAndLogServiceQueued(benchmark::State& state) {
    recordsBelowLimits(state, true);
}

// Every record timed, the posts of 20 lines to the loopback responder too.
void BM_RecordFileAndLogServiceAmortized(benchmark::State& state) {
    Setup setup(true);
    auto logger = setup.logger();
    const auto start = Clock::now();
    for (auto _ : state)
        LOG4CPLUS_INFO(logger, kMessage);
    reportPerRecord(state, Clock::now() - start, state.iterations());
}

void BM_RecordFileOnly(benchmark::State& state) {
    Setup setup(false);
    auto logger = setup.logger();
    const auto start = Clock::now();
    for (auto _ : state)
        LOG4CPLUS_INFO(logger, kMessage);
    reportPerRecord(state, Clock::now() - start, state.iterations());
}

// The appender alone, as log4cplus calls it (doAppend: lock, threshold,
// append), for events that do not send.
void BM_AppendWithoutSend(benchmark::State& state) {
    LoopbackResponder responder;
    setIdentity();
    log4cplus::helpers::SharedObjectPtr<log4cplus::LogglyAppender> appender(
        new log4cplus::LogglyAppender("127.0.0.1", "token", "", false));
    const log4cplus::spi::InternalLoggingEvent event("brinwell", log4cplus::INFO_LOG_LEVEL,
                                                     kMessage, __FILE__, __LINE__);
    timeBatchesBelowLimits(
        state, [&] { appender->doAppend(event); }, &responder);
    appender->close();
}

// append with no send at all: between batches the queue is emptied instead
// of posted, so no post's after-effects reach the timed records.
void BM_AppendNeverSending(benchmark::State& state) {
    setIdentity();
    log4cplus::helpers::SharedObjectPtr<log4cplus::LogglyAppender> appender(
        new log4cplus::LogglyAppender("127.0.0.1", "token", "", false));
    log4cplus::LogglyAppenderTestPeer::quietFlusher(*appender);
    const log4cplus::spi::InternalLoggingEvent event("brinwell", log4cplus::INFO_LOG_LEVEL,
                                                     kMessage, __FILE__, __LINE__);
    Clock::duration timed{};
    for (auto _ : state) {
        const auto start = Clock::now();
        for (std::size_t i = 0; i < kTimedRecords; ++i)
            appender->doAppend(event);
        const auto end = Clock::now();
        timed += end - start;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        log4cplus::LogglyAppenderTestPeer::clear(*appender);
    }
    reportPerRecord(state, timed, state.iterations() * kTimedRecords);
    appender->close();
}

BENCHMARK(BM_RecordFileOnlyQueued)->UseManualTime();
BENCHMARK(BM_RecordFileAndLogServiceQueued)->UseManualTime();
BENCHMARK(BM_RecordFileOnly);
BENCHMARK(BM_RecordFileAndLogServiceAmortized);
BENCHMARK(BM_AppendWithoutSend)->UseManualTime();
BENCHMARK(BM_AppendNeverSending)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
