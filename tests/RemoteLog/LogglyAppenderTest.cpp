/*
 * Runs LogglyAppender against a local Collector that records connections and requests, while
 * DiagnosticCapture holds what log4cplus reports. Events become JSON lines in a queue, which is
 * sent by an append that fills a batch, by the background flusher after a period, or by close and
 * destruction. The tests cover these three ways, the size and buffer limits, failing sends and
 * line building, and creation from properties or a configuration. Expected bodies come from
 * formatting the same event object again on the same thread, since its timestamp is fixed when it
 * is made.
 */
#include "RemoteLog/LogglyAppender.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <log4cplus/configurator.h>
#include <log4cplus/helpers/loglog.h>
#include <log4cplus/helpers/property.h>
#include <log4cplus/hierarchy.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>
#include <log4cplus/loglevel.h>
#include <log4cplus/spi/loggingevent.h>

#include "Collector.h"
#include "DiagnosticCapture.h"
#include "RemoteLog/JsonEvent.h"
#include "RemoteLog/LogServiceLimits.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using log4cplus::LogglyAppender;
using log4cplus::MAX_BATCH_MESSAGES;
using log4cplus::MAX_BATCH_SIZE;
using log4cplus::MAX_BUFFERED_MESSAGES;
using log4cplus::MAX_MESSAGE_SIZE;
using log4cplus::helpers::SharedObjectPtr;
using log4cplus::spi::InternalLoggingEvent;
using palvorin::test::Collector;
using palvorin::test::DiagnosticCapture;
using palvorin::test::occurrences;
using palvorin::test::Response;

const std::string kToken = "11111111-2222-3333-4444-555555555555";
// The .invalid top-level domain is reserved, so looking up this name fails and no connection is
// tried.
const std::string kUnresolvable = "collector.invalid";

InternalLoggingEvent event(const std::string& message,
                           log4cplus::LogLevel level = log4cplus::INFO_LOG_LEVEL) {
    return InternalLoggingEvent("test.logger", level, message, __FILE__, __LINE__);
}

// An event whose JSON line on this thread is exactly size bytes long.
InternalLoggingEvent eventOfLineSize(std::size_t size) {
    // The size of everything but the message. Each x adds one byte, as it needs no escape: with a
    // rest of 150, a line of 1000 takes 850 of them. size must not be below the rest.
    const std::size_t rest = log4cplus::formatJsonEvent(event("")).size();
    auto sized = event(std::string(size - rest, 'x'));
    EXPECT_EQ(log4cplus::formatJsonEvent(sized).size(), size);
    return sized;
}

// Splits at CRLF and drops it. "a\r\n" gives one line, without an empty one after it, and an
// unfinished last line is kept: "a\r\nb" gives "a" and "b".
std::vector<std::string> linesOf(const std::string& body) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < body.size();) {
        const auto end = body.find("\r\n", at);
        lines.push_back(body.substr(at, end - at));
        at = end == std::string::npos ? body.size() : end + 2;
    }
    return lines;
}

std::size_t linesReceived(const Collector& collector) {
    std::size_t count = 0;
    for (const auto& request : collector.requests())
        count += linesOf(request.body).size();
    return count;
}

SharedObjectPtr<LogglyAppender> makeAppender(const std::string& host = "127.0.0.1",
                                             bool ipv6 = false) {
    SharedObjectPtr<LogglyAppender> appender(new LogglyAppender(host, kToken, "", ipv6));
    // log4cplus puts this name into its message about a closed appender, which tests below
    // compare.
    appender->setName("LogglyLog");
    return appender;
}

// Send failures the sender reports, whichever step failed.
std::size_t sendFailures(const std::string& errors) {
    // The texts differ by a blank: send failures read "append()- ", whereas reports on size and
    // buffer read "append() - " and are not counted here.
    return occurrences(errors, "log4cplus:ERROR LogglyAppender::append()- Cannot connect") +
           occurrences(errors, "log4cplus:ERROR LogglyAppender::flush()- ");
}

// A derived fixture with a SetUp of its own has to call this one.
class LogglyAppenderTest : public ::testing::Test {
protected:
    void SetUp() override { PALVORIN_REQUIRE_SANDBOX(); }
};

TEST_F(LogglyAppenderTest, NineteenEventsOnlyQueueTheTwentiethSendsAllBeforeAppendReturns) {
    Collector collector;
    auto appender = makeAppender();
    std::vector<InternalLoggingEvent> events;
    std::string expected;
    for (std::size_t i = 0; i < MAX_BATCH_MESSAGES; ++i) {
        events.push_back(event("record " + std::to_string(i)));
        expected += log4cplus::formatJsonEvent(events.back());
    }

    // Stops at the 19th event, one short of a batch.
    for (std::size_t i = 0; i + 1 < MAX_BATCH_MESSAGES; ++i)
        appender->doAppend(events[i]);
    EXPECT_FALSE(collector.waitForConnections(1, 100ms));
    appender->doAppend(events.back());

    // No wait is needed: the append that fills the batch returns only after the exchange, so the
    // request is already recorded.
    ASSERT_EQ(collector.requestCount(), 1u);
    const auto request = collector.requests()[0];
    EXPECT_EQ(request.target, "/bulk/" + kToken + "/tag/palvorin");
    EXPECT_EQ(request.body, expected);
    appender->close(); // the queue is empty: nothing more to send
    EXPECT_EQ(collector.connectionCount(), 1u);
    EXPECT_EQ(collector.requestCount(), 1u);
}

// Reaching the size limit does not start a send; only passing it does. Five lines of the largest
// size add up to exactly the limit and stay queued.
TEST_F(LogglyAppenderTest, QueuedTotalOfExactlyBatchSizeWaitsTheNextLineSends) {
    static_assert(MAX_BATCH_SIZE == 5 * MAX_MESSAGE_SIZE);
    Collector collector;
    auto appender = makeAppender();
    const auto largest = eventOfLineSize(MAX_MESSAGE_SIZE);
    for (int i = 0; i < 5; ++i)
        appender->doAppend(largest);
    EXPECT_FALSE(collector.waitForConnections(1, 100ms));

    appender->doAppend(event("one more"));
    // The sixth line takes the total over the limit, and one append then empties the queue in two
    // posts: the five large lines first, the short one by itself after them.
    ASSERT_EQ(collector.requestCount(), 2u);
    const auto requests = collector.requests();
    EXPECT_EQ(requests[0].body.size(), MAX_BATCH_SIZE);
    EXPECT_EQ(linesOf(requests[1].body).size(), 1u);
}

// PrintTo gives GoogleTest a readable text for a failing case in place of the raw bytes of the
// struct.
struct SizeCase {
    std::size_t lineSize;
    bool queued;

    friend void PrintTo(const SizeCase& c, std::ostream* out) {
        *out << "line of " << c.lineSize << " bytes";
    }
};

class LineSizeTest : public LogglyAppenderTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(LineSizeTest, LongestLineIsQueuedOneByteMoreIsDropped) {
    Collector collector;
    auto appender = makeAppender();
    // Built before the capture starts, so that the captured text holds only what the append and
    // the close report.
    const auto sized = eventOfLineSize(GetParam().lineSize);
    DiagnosticCapture errors;
    appender->doAppend(sized);
    // A single line is far from a full batch, so it is the close that sends it.
    appender->close();
    errors.restore();

    const std::string report =
        "log4cplus:ERROR LogglyAppender::append() - max message size exceeded, message ignored\n";
    if (GetParam().queued) {
        ASSERT_EQ(collector.requestCount(), 1u);
        EXPECT_EQ(collector.requests()[0].body, log4cplus::formatJsonEvent(sized));
        EXPECT_EQ(errors.text(), "");
    } else {
        EXPECT_EQ(errors.text(), report);
        // Also shows that closing with an empty queue opens no connection.
        EXPECT_FALSE(collector.waitForConnections(1, 100ms));
    }
}

INSTANTIATE_TEST_SUITE_P(Limit, LineSizeTest,
                         ::testing::Values(SizeCase{MAX_MESSAGE_SIZE, true},
                                           SizeCase{MAX_MESSAGE_SIZE + 1, false}),
                         [](const auto& info) {
                             return std::string(info.param.queued ? "Longest" : "OneByteMore");
                         });

TEST_F(LogglyAppenderTest, WhileSendsFailOverflowDropsOldestLine) {
    auto appender = makeAppender(); // nothing listens yet
    DiagnosticCapture errors;
    // One event more than the buffer holds, records 0 to 1000. The last one pushes out record 0.
    for (std::size_t i = 0; i <= MAX_BUFFERED_MESSAGES; ++i)
        appender->doAppend(event("record " + std::to_string(i)));
    const auto afterOverflow = errors.text();
    // An oversize line starts no send, however many lines wait.
    appender->doAppend(eventOfLineSize(MAX_MESSAGE_SIZE + 1));
    const auto afterOversize = errors.text();

    EXPECT_EQ(occurrences(afterOverflow, "log4cplus:ERROR LogglyAppender::append() - Exceed "
                                         "message buffer size\n"),
              1u);
    // Every append from the 20th on tried a send, the 1001st included.
    EXPECT_EQ(sendFailures(afterOverflow), MAX_BUFFERED_MESSAGES + 2 - MAX_BATCH_MESSAGES);
    EXPECT_EQ(sendFailures(afterOversize), sendFailures(afterOverflow));

    // The collector starts only now, so the close finds a server and can deliver the whole
    // backlog.
    Collector collector;
    appender->close();
    errors.restore();
    const auto requests = collector.requests();
    // 1000 lines in batches of 20 make 50 requests, all sent by the one close.
    ASSERT_EQ(requests.size(), MAX_BUFFERED_MESSAGES / MAX_BATCH_MESSAGES);
    EXPECT_EQ(linesReceived(collector), MAX_BUFFERED_MESSAGES);
    // The closing quote in the search text keeps "record 1" from matching "record 10" or "record
    // 1000".
    EXPECT_NE(linesOf(requests.front().body).front().find("\"message\":\"record 1\""),
              std::string::npos);
    EXPECT_NE(linesOf(requests.back().body).back().find("\"message\":\"record 1000\""),
              std::string::npos);
}

// Applications may add level names to log4cplus; one that fails is the line
// builder's error.
constexpr log4cplus::LogLevel kRuntimeErrorLevel = 12345;
// The two levels throw different kinds of exception: range_error is a std::runtime_error, which
// the appender reports, while logic_error is not and passes through to the caller.
constexpr log4cplus::LogLevel kLogicErrorLevel = 12346;

// Installed as a naming method of the level manager. An empty result means that it does not know
// the level, so INFO and the others still get their names from the library.
const log4cplus::tstring& failingLevelName(log4cplus::LogLevel level) {
    // Static because the function returns a reference, which must outlive the call.
    static const log4cplus::tstring none;
    if (level == kRuntimeErrorLevel)
        throw std::range_error("no name for this level");
    if (level == kLogicErrorLevel)
        throw std::logic_error("broken level table");
    return none;
}

class LineBuilderFailureTest : public LogglyAppenderTest {
protected:
    // Runs once for the suite, not per test, so the method is added a single time. It stays
    // registered afterwards but reacts only to the two levels above.
    static void SetUpTestSuite() {
        log4cplus::getLogLevelManager().pushToStringMethod(failingLevelName);
    }
};

TEST_F(LineBuilderFailureTest, RuntimeErrorIsReportedAndNextEventIsHandled) {
    Collector collector;
    auto appender = makeAppender();
    DiagnosticCapture errors;
    appender->doAppend(event("dropped", kRuntimeErrorLevel));
    errors.restore();
    EXPECT_EQ(errors.text(), "log4cplus:ERROR LogglyAppender::append() - no name for this level\n");

    // Twenty kept events make exactly one batch. Had the failed event taken a place in the queue,
    // the send would have started one event early, with 19 kept lines.
    for (std::size_t i = 0; i < MAX_BATCH_MESSAGES; ++i)
        appender->doAppend(event("kept"));
    ASSERT_EQ(collector.requestCount(), 1u);
    EXPECT_EQ(occurrences(collector.requests()[0].body, "\"message\":\"kept\""),
              MAX_BATCH_MESSAGES);
}

TEST_F(LineBuilderFailureTest, OtherExceptionLeavesTheLoggingCallAndQueuesNothing) {
    Collector collector;
    auto appender = makeAppender();
    appender->doAppend(event("first"));
    EXPECT_THROW(appender->doAppend(event("dropped", kLogicErrorLevel)), std::logic_error);
    // The close still works after the exception and sends the one line queued before it.
    appender->close();
    ASSERT_EQ(collector.requestCount(), 1u);
    EXPECT_EQ(linesOf(collector.requests()[0].body).size(), 1u);
}

TEST_F(LogglyAppenderTest, FlusherPostsQueuedLinesOnePeriodAfterCreation) {
    Collector collector;
    // Taken before the appender exists, so the measured time includes the whole first period and
    // cannot come out too short.
    const auto created = Clock::now();
    auto appender = makeAppender();
    const auto queued = event("waits for the flusher");
    appender->doAppend(queued);

    // The 20 seconds are only an upper bound for a slow machine; the wait ends with the request.
    ASSERT_TRUE(collector.waitForRequests(1, 20s));
    EXPECT_GE(Clock::now() - created,
              std::chrono::milliseconds(LogglyAppender::FLUSH_PERIOD_MILLIS));
    EXPECT_EQ(collector.requests()[0].body, log4cplus::formatJsonEvent(queued));
    // The cycle closes its connection.
    EXPECT_TRUE(collector.waitForClientCloses(1, 5s));
    appender->close();
    // The flusher took the line off the queue, so the close has nothing to send again.
    EXPECT_EQ(collector.requestCount(), 1u);
}

TEST_F(LogglyAppenderTest, CloseDuringFlusherPostWaitsForIt) {
    Collector collector;
    constexpr auto answerDelay = 1500ms;
    collector.enqueue(Response::ok().after(answerDelay));
    auto appender = makeAppender();
    appender->doAppend(event("posted by the flusher"));
    // Returns when the request has arrived, while its answer is still held back, so the flusher is
    // now in the middle of its post.
    ASSERT_TRUE(collector.waitForRequests(1, 20s));

    const auto closing = Clock::now();
    appender->close();
    // The post held the appender until its answer came.
    EXPECT_GE(Clock::now() - closing, answerDelay / 2);
    // The collector's thread notices the close on its own time.
    EXPECT_TRUE(collector.waitForClientCloses(1, 5s));
    EXPECT_EQ(collector.requestCount(), 1u);
}

// An event that waits for the appender while the flusher posts is either
// queued in time for the final send or refused as closed: never lost unseen.
TEST_F(LogglyAppenderTest, EventWaitingDuringTheFlusherPostIsSentOrRefused) {
    Collector collector;
    collector.enqueue(Response::ok().after(1500ms));
    auto appender = makeAppender();
    appender->setName("LogglyLog");
    appender->doAppend(event("posted by the flusher"));
    ASSERT_TRUE(collector.waitForRequests(1, 20s));

    DiagnosticCapture errors;
    std::thread late([&appender] { appender->doAppend(event("waited for the post")); });
    // Gives the other thread time to reach the appender and block there. Which of the two gets in
    // first afterwards is left open.
    std::this_thread::sleep_for(200ms);
    appender->close();
    // The thread must end before its messages are read and before the appender it refers to goes
    // away.
    late.join();
    errors.restore();

    const bool refused =
        errors.text().find("Attempted to append to closed appender named [LogglyLog].") !=
        std::string::npos;
    // If the event got in before the close, the final send posts it as a second request; if the
    // close came first, log4cplus refuses it with the message above.
    const bool sent = collector.requestCount() == 2 &&
                      collector.requests()[1].body.find("waited for the post") != std::string::npos;
    // Exactly one of the two has to be true: neither would mean a lost event, both a refused one
    // that was sent anyway.
    EXPECT_NE(refused, sent) << errors.text();
}

TEST_F(LogglyAppenderTest, CloseRightAfterConstructionOpensNoConnectionAndRunsOnce) {
    Collector collector;
    auto appender = makeAppender();
    auto& logLog = log4cplus::helpers::getLogLog();
    // The internal debugging messages go to standard output, unlike the errors captured elsewhere.
    // The switch is global, so it is turned off again before the checks.
    DiagnosticCapture output(STDOUT_FILENO);
    logLog.setInternalDebugging(true);
    const auto before = Clock::now();
    appender->close();
    const auto closed = Clock::now();
    appender->close();
    logLog.setInternalDebugging(false);
    output.restore();

    EXPECT_LT(closed - before, 2s); // did not wait for the flusher's period
    // close() was called twice but entered once: the second call ends before the appender's own
    // close code.
    EXPECT_EQ(occurrences(output.text(), "log4cplus: Entering LogglyAppender::close()...\n"), 1u);
    EXPECT_TRUE(appender->isClosed());
    EXPECT_FALSE(collector.waitForConnections(1, 100ms));
}

TEST_F(LogglyAppenderTest, CloseWithCollectorUnreachableReportsAndReturns) {
    auto appender = makeAppender(kUnresolvable);
    appender->doAppend(event("never delivered"));
    DiagnosticCapture errors;
    appender->close();
    errors.restore();
    // One final try and one report: closing does not repeat a failed send, so an unreachable
    // server cannot hold it up.
    EXPECT_EQ(errors.text(),
              "log4cplus:ERROR LogglyAppender::append()- Cannot connect to server\n");
    EXPECT_TRUE(appender->isClosed());
}

TEST_F(LogglyAppenderTest, EventAfterCloseIsRefused) {
    Collector collector;
    auto appender = makeAppender();
    appender->close();
    DiagnosticCapture errors;
    appender->doAppend(event("too late"));
    errors.restore();
    // Destroyed before the connection check, which thus covers the refused append, the close and
    // the destructor together.
    appender = nullptr;

    EXPECT_EQ(errors.text(),
              "log4cplus:ERROR Attempted to append to closed appender named [LogglyLog].\n");
    EXPECT_FALSE(collector.waitForConnections(1, 100ms));
}

TEST_F(LogglyAppenderTest, DestroyingUnclosedAppenderRunsFinalSend) {
    Collector collector;
    auto appender = makeAppender();
    const auto first = event("first"), second = event("second");
    appender->doAppend(first);
    appender->doAppend(second);
    // Drops the only reference, so the destructor runs here and has sent both lines, in order, by
    // the next statement.
    appender = nullptr;

    ASSERT_EQ(collector.requestCount(), 1u);
    EXPECT_EQ(collector.requests()[0].body,
              log4cplus::formatJsonEvent(first) + log4cplus::formatJsonEvent(second));
}

// value is the text of the IPv6 property and ipv6 the outcome expected from it.
struct Ipv6Case {
    const char* name;
    const char* value; // nullptr: the key is absent
    bool ipv6;

    friend void PrintTo(const Ipv6Case& c, std::ostream* out) {
        *out << "IPv6=" << (c.value ? c.value : "(absent)");
    }
};

class Ipv6PropertyTest : public LogglyAppenderTest,
                         public ::testing::WithParamInterface<Ipv6Case> {};

// "::1" resolves only when the lookup asks for IPv6 addresses.
TEST_P(Ipv6PropertyTest, SelectsAddressFamily) {
    Collector collector(80, "::1");
    log4cplus::helpers::Properties properties;
    properties.setProperty("logServer", "::1");
    properties.setProperty("token", kToken);
    // Leaves the key out entirely for the absent case instead of setting an empty value.
    if (GetParam().value)
        properties.setProperty("IPv6", GetParam().value);
    DiagnosticCapture errors;
    SharedObjectPtr<LogglyAppender> appender(new LogglyAppender(properties));
    appender->doAppend(event("over IPv6?"));
    appender->close();
    errors.restore();

    if (GetParam().ipv6) {
        EXPECT_EQ(collector.requestCount(), 1u);
        EXPECT_EQ(errors.text(), "");
    } else {
        // A missing key and a text that is no boolean both count as false. The lookup then fails
        // before any connection, which leaves the usual error.
        EXPECT_EQ(collector.connectionCount(), 0u);
        EXPECT_EQ(errors.text(),
                  "log4cplus:ERROR LogglyAppender::append()- Cannot connect to server\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Properties, Ipv6PropertyTest,
                         ::testing::Values(Ipv6Case{"Absent", nullptr, false},
                                           Ipv6Case{"True", "true", true},
                                           Ipv6Case{"NotABoolean", "maybe", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A configuration with a rolling file appender and the named class.
std::string configuration(const std::string& className, const std::string& logFile) {
    // The root logger sends INFO and above to both appenders. The pattern %m%n writes only the
    // message and a line end, so the file's whole content can be compared.
    return "log4cplus.rootLogger=INFO, File, LogglyLog\n"
           "log4cplus.appender.File=log4cplus::RollingFileAppender\n"
           "log4cplus.appender.File.File=" +
           logFile +
           "\n"
           "log4cplus.appender.File.layout=log4cplus::PatternLayout\n"
           "log4cplus.appender.File.layout.ConversionPattern=%m%n\n"
           "log4cplus.appender.LogglyLog=" +
           className +
           "\n"
           "log4cplus.appender.LogglyLog.logServer=127.0.0.1\n"
           "log4cplus.appender.LogglyLog.token=" +
           kToken + "\n";
}

// Logs through a real configuration and then reads the log file back. The file is removed after
// each test, also when a check has failed.
class ConfigurationTest : public LogglyAppenderTest {
protected:
    void TearDown() override { std::remove(logFile.c_str()); }

    // Configures a hierarchy of its own, logs one record and shuts it down.
    std::string logOneRecord(const std::string& className) {
        std::istringstream text(configuration(className, logFile));
        // A separate hierarchy keeps the configured appenders away from the default one, so
        // shutting it down does not affect other tests.
        log4cplus::Hierarchy hierarchy;
        log4cplus::PropertyConfigurator configurator(text, hierarchy);
        configurator.configure();
        auto root = hierarchy.getRoot();
        // The cast gives null for a missing appender as well as for one of another class, so found
        // means exactly this type.
        found = dynamic_cast<LogglyAppender*>(root.getAppender("LogglyLog").get()) != nullptr;
        LOG4CPLUS_INFO(hierarchy.getInstance("brinwell"), "configured");
        // Closes the appenders, which sends the queued record and completes the file before it is
        // read.
        hierarchy.shutdown();
        std::ifstream in(logFile);
        std::ostringstream written;
        written << in.rdbuf();
        return written.str();
    }

    // The process id keeps test processes that run at the same time from sharing a file.
    std::string logFile = "/tmp/palvorin-appender-" + std::to_string(::getpid()) + ".log";
    bool found = false;
};

TEST_F(ConfigurationTest, NamedClassFindsRegisteredFactory) {
    Collector collector;
    DiagnosticCapture errors;
    // The test registers no factory itself; the class name must already be known to log4cplus when
    // the configuration is read.
    EXPECT_EQ(logOneRecord("log4cplus::LogglyAppender"), "configured\n");
    errors.restore();

    EXPECT_TRUE(found);
    EXPECT_EQ(errors.text(), "");
    // The shutdown's close posted the record, and nothing closed it twice.
    ASSERT_EQ(collector.requestCount(), 1u);
    EXPECT_NE(collector.requests()[0].body.find("\"loggerName\":\"brinwell\""), std::string::npos);
}

TEST_F(ConfigurationTest, OtherClassNameFindsNoFactoryFileStillWorks) {
    DiagnosticCapture errors;
    // The file appender must work although the other one in the same configuration could not be
    // created.
    EXPECT_EQ(logOneRecord("log4cplus::NoSuchAppender"), "configured\n");
    errors.restore();

    EXPECT_FALSE(found);
    // The library then also reports the root logger's reference to it.
    EXPECT_EQ(errors.text().rfind("log4cplus:ERROR PropertyConfigurator::configureAppenders()- "
                                  "Cannot find AppenderFactory: log4cplus::NoSuchAppender\n",
                                  0),
              0u)
        << errors.text();
}

} // namespace
