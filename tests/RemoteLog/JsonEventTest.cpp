/*
 * Pins down the JSON line that formatJsonEvent makes of a logging event: the calling thread's MDC
 * pairs first, then timestamp, level, thread, logger, platform and message, closed by a CRLF.
 * makeEvent fixes every input that would vary between runs, and expectedLine writes the matching
 * output by hand. A table of cases is checked twice, once byte for byte and once through a strict
 * JSON parser. Other tests cover the source of the MDC, level names, a record logged through the
 * library, and the cut of long messages. The MDC belongs to the thread, so the fixture clears it
 * around each test.
 */
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <log4cplus/appender.h>
#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>
#include <log4cplus/loglevel.h>
#include <log4cplus/mdc.h>
#include <log4cplus/spi/loggingevent.h>
#include <log4cplus/thread/threads.h>
#include <nlohmann/json.hpp>

#include "RemoteLog/JsonEvent.h"
#include "RemoteLog/LogServiceLimits.h"

namespace {

using namespace std::string_literals;
using log4cplus::MAX_MESSAGE_SIZE;
using log4cplus::spi::InternalLoggingEvent;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// log4cplus must be initialized before its first use and stay so until the tests are done. Objects
// in one file are constructed in the order of their definition, so this one stays above the
// others.
const log4cplus::Initializer initializer;

// 2023-11-14T22:13:20.123456 UTC.
const log4cplus::helpers::Time eventTime = log4cplus::helpers::time_from_parts(1700000000, 123456);

// The MDC map, thread name and time are passed in, so nothing is taken from the running thread.
// The "ndc" text has no place in the expected line and would show up as a difference if it were
// written.
InternalLoggingEvent makeEvent(const std::string& message,
                               log4cplus::LogLevel level = log4cplus::INFO_LOG_LEVEL,
                               const std::string& logger = "brinwell",
                               const std::string& thread = "main",
                               const log4cplus::MappedDiagnosticContextMap& eventMdc = {}) {
    return InternalLoggingEvent(logger, level, "ndc", eventMdc, message, thread, thread, eventTime,
                                "Source.cpp", 12, "function");
}

// The line of a record of makeEvent's defaults, with the given pairs part and
// escaped message.
std::string expectedLine(std::string_view pairs, std::string_view message) {
    // pairs must bring its own closing ", " when it is not empty, because the fixed part follows
    // it directly. Both arguments are already escaped. The event's .123456 seconds appear as .123.
    return "{"s.append(pairs) +
           R"("timestamp":"2023-11-14T22:13:20.123Z", "level":"INFO", "threadName":"main", )"
           R"("loggerName":"brinwell", "platform":"Mac", "message":")" +
           std::string(message) + "\"}\r\n";
}

// Clears the MDC before a test as well as after it, since pairs left by other code on this thread
// would appear at the head of every line.
class JsonEventTest : public testing::Test {
protected:
    void SetUp() override { log4cplus::getMDC().clear(); }
    void TearDown() override { log4cplus::getMDC().clear(); }

    static void putMdc(const Pairs& pairs) {
        for (const auto& [key, value] : pairs) {
            log4cplus::getMDC().put(key, value);
        }
    }
};

// One input and its output. expectedPairs is in output order, not in the order of mdc, and ends in
// ", " unless it is empty. validUtf8 tells the parser test whether the line can be read back.
struct LineCase {
    const char* name;
    Pairs mdc;
    std::string message;
    std::string expectedPairs;
    std::string expectedMessage;
    bool validUtf8 = true;
};

// Built in a loop because the text starts with a zero byte, which would end a C string at once. It
// has to be defined above lineCases, whose initialization reads it.
const std::string controlBytes = [] {
    std::string bytes;
    for (int byte = 0; byte < 0x20; ++byte) {
        bytes += static_cast<char>(byte);
    }
    return bytes;
}();

// Keys come out in byte order: the empty key, then "B" and "Z" before "a", and "a" before "ab".
// The literals with \x7F are split because the following c would otherwise be read as another hex
// digit.
const LineCase lineCases[] = {
    {"EmptyMdcAndMessage", {}, "", "", ""},
    {"IdentityValues",
     {{"process", "Mahjong Quest"},
      {"emulatorId", "5F0C27A4B1D94C0E8E0D3A1B2C3D4E5F"},
      {"installationId", "UNDEFINED"},
      {"version", "2.4.1.0"}},
     "Prepared task: started",
     R"("emulatorId":"5F0C27A4B1D94C0E8E0D3A1B2C3D4E5F", "installationId":"UNDEFINED", )"
     R"("process":"Mahjong Quest", "version":"2.4.1.0", )",
     "Prepared task: started"},
    {"KeysInByteOrderAndEmptyValues",
     {{"b", "2"}, {"ab", ""}, {"a", "1"}, {"Z", "z"}, {"B", ""}, {"", "no key"}},
     "m",
     R"("":"no key", "B":"", "Z":"z", "a":"1", "ab":"", "b":"2", )",
     "m"},
    {"QuoteAndBackslash",
     {},
     R"(Task running with arguments: "/Games/A \"B\".app" C:\dir\)",
     "",
     R"(Task running with arguments: \"/Games/A \\\"B\\\".app\" C:\\dir\\)"},
    {"EveryControlByte",
     {},
     "<" + controlBytes + ">",
     "",
     "<\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r\\u000e"
     "\\u000f\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001a"
     "\\u001b\\u001c\\u001d\\u001e\\u001f>"},
    {"TabCrLf", {}, "one\ttwo\r\nthree\n", "", "one\\ttwo\\r\\nthree\\n"},
    {"DeleteAndSolidus",
     {},
     "a/b\x7F"
     "c",
     "",
     "a/b\x7F"
     "c"},
    {"MultiByteUtf8",
     {{"город", "東京"}},
     "Привет, 世界 😀 é",
     R"("город":"東京", )",
     "Привет, 世界 😀 é"},
    {"InvalidUtf8",
     {{"k\xFF", "\xC3"}},
     "\xFF\xFE lone \x80 cut \xE2\x82 surrogate \xED\xA0\x80 overlong \xC0\xAF",
     "\"k\xFF\":\"\xC3\", ",
     "\xFF\xFE lone \x80 cut \xE2\x82 surrogate \xED\xA0\x80 overlong \xC0\xAF",
     false},
    {"EscapesInMdc",
     {{"line\nkey", "tab\tand\"quote\""}, {"back\\slash", "\x01"}},
     "x",
     R"("back\\slash":"\u0001", "line\nkey":"tab\tand\"quote\"", )",
     "x"},
};

// Both tests below run on every entry of lineCases, so a new entry needs the exact bytes as well
// as the right validUtf8.
class JsonLineTest : public JsonEventTest, public testing::WithParamInterface<LineCase> {};

TEST_P(JsonLineTest, ExactBytes) {
    const LineCase& c = GetParam();
    putMdc(c.mdc);
    EXPECT_EQ(log4cplus::formatJsonEvent(makeEvent(c.message)),
              expectedLine(c.expectedPairs, c.expectedMessage));
}

TEST_P(JsonLineTest, StrictParserReadsItBack) {
    const LineCase& c = GetParam();
    putMdc(c.mdc);
    const std::string line = log4cplus::formatJsonEvent(makeEvent(c.message));
    if (!c.validUtf8) {
        // The bytes go out as they came, so a strict reader refuses them.
        EXPECT_FALSE(nlohmann::ordered_json::accept(line));
        return;
    }
    // The ordered variant keeps members as they stand in the text, so the comparison below also
    // checks their order. The CRLF at the end is plain white space to the parser.
    const auto object = nlohmann::ordered_json::parse(line);

    // Taken from the MDC instead of c.mdc, because the context map iterates in key order while the
    // table lists its pairs in any order.
    Pairs expected(log4cplus::getMDC().getContext().begin(),
                   log4cplus::getMDC().getContext().end());
    expected.insert(expected.end(), {{"timestamp", "2023-11-14T22:13:20.123Z"},
                                     {"level", "INFO"},
                                     {"threadName", "main"},
                                     {"loggerName", "brinwell"},
                                     {"platform", "Mac"},
                                     {"message", c.message}});
    Pairs actual;
    for (const auto& [key, value] : object.items()) {
        // get throws for a value that is not a string, so this also proves that each value is
        // written as one.
        actual.emplace_back(key, value.get<std::string>());
    }
    EXPECT_EQ(actual, expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, JsonLineTest, testing::ValuesIn(lineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JsonEventTest, OnlyTheLinesEndIsACrLf) {
    putMdc({{"key\r\n", "value\r\n"}});
    const std::string line = log4cplus::formatJsonEvent(
        makeEvent("a\r\nb\n\rc", log4cplus::INFO_LOG_LEVEL, "log\r\nger", "thr\r\nead"));
    ASSERT_TRUE(line.ends_with("\"}\r\n"));
    // The search finds the first CR or LF of the whole line. A raw one from the key, value,
    // message, logger or thread name would come before the closing pair and give a smaller
    // position.
    EXPECT_EQ(line.find_first_of("\r\n"), line.size() - 2);
}

// The event carries its own MDC map with "fromEvent", and the calling thread has "fromThread". The
// line shows only the latter, so a line must be built on the thread that logged the event to get
// that thread's pairs.
TEST_F(JsonEventTest, ReadsTheCallingThreadsMdcNotTheEventsCopy) {
    putMdc({{"fromThread", "1"}});
    const auto event =
        makeEvent("m", log4cplus::INFO_LOG_LEVEL, "brinwell", "main", {{"fromEvent", "2"}});
    EXPECT_EQ(log4cplus::formatJsonEvent(event), expectedLine(R"("fromThread":"1", )", "m"));

    std::string otherThreadsLine;
    // A new thread starts with an empty MDC, so the same event now gives a line without pairs. The
    // join comes before the string is read.
    std::thread([&] { otherThreadsLine = log4cplus::formatJsonEvent(event); }).join();
    EXPECT_EQ(otherThreadsLine, expectedLine("", "m"));
}

// The last entry is a level log4cplus has no name for, which still yields a complete line with
// "UNKNOWN".
TEST_F(JsonEventTest, LevelNamesComeFromLog4cplus) {
    const std::pair<log4cplus::LogLevel, std::string> levels[] = {
        {log4cplus::TRACE_LOG_LEVEL, "TRACE"},
        {log4cplus::DEBUG_LOG_LEVEL, "DEBUG"},
        {log4cplus::INFO_LOG_LEVEL, "INFO"},
        {log4cplus::WARN_LOG_LEVEL, "WARN"},
        {log4cplus::ERROR_LOG_LEVEL, "ERROR"},
        {log4cplus::FATAL_LOG_LEVEL, "FATAL"},
        {12345, "UNKNOWN"}};
    for (const auto& [level, name] : levels) {
        const std::string line = log4cplus::formatJsonEvent(makeEvent("m", level));
        EXPECT_NE(line.find("\"timestamp\":\"2023-11-14T22:13:20.123Z\", \"level\":\"" + name +
                            "\", \"threadName\":\"main\""),
                  std::string::npos)
            << line;
    }
}

TEST_F(JsonEventTest, ThreadAndLoggerNamesAreEscaped) {
    const std::string line = log4cplus::formatJsonEvent(
        makeEvent("m", log4cplus::INFO_LOG_LEVEL, "a.\"b\"", "worker\t1\\"));
    EXPECT_NE(line.find(R"("threadName":"worker\t1\\", "loggerName":"a.\"b\"", )"),
              std::string::npos)
        << line;
}

// Turns every event it gets into a line, as the log service appender does.
class LineAppender : public log4cplus::Appender {
public:
    // destructorImpl closes the appender if that has not happened yet. It must run in this
    // destructor, because in the base class's one the override of close() is already gone.
    ~LineAppender() override { destructorImpl(); }
    void close() override { closed = true; }

    std::vector<std::string> lines;

protected:
    void append(const InternalLoggingEvent& event) override {
        lines.push_back(log4cplus::formatJsonEvent(event));
    }
};

TEST_F(JsonEventTest, RecordThroughLog4cplusNamesItsLoggerAndThread) {
    putMdc({{"process", "Game"}});
    log4cplus::SharedAppenderPtr appender(new LineAppender);
    // Points into the object that appender keeps alive, so it stays valid after the root logger
    // has let go of it.
    auto* lineAppender = static_cast<LineAppender*>(appender.get());
    auto root = log4cplus::Logger::getRoot();
    root.addAppender(appender);
    auto logger = log4cplus::Logger::getInstance("brinwell");
    // forcedLog skips the level check. The record goes to "brinwell" and reaches the appender on
    // the root logger through additivity.
    logger.forcedLog(log4cplus::ERROR_LOG_LEVEL, "Task NOT running", "Source.cpp", 7);
    // Removed before the checks, so a failed assertion cannot leave the appender in the root
    // logger for later tests.
    root.removeAppender(appender);

    ASSERT_EQ(lineAppender->lines.size(), 1u);
    const auto object = nlohmann::ordered_json::parse(lineAppender->lines[0]);
    EXPECT_EQ(object.at("process"), "Game");
    EXPECT_EQ(object.at("level"), "ERROR");
    EXPECT_EQ(object.at("loggerName"), "brinwell");
    EXPECT_EQ(object.at("threadName"), log4cplus::thread::getCurrentThreadName());
    EXPECT_EQ(object.at("message"), "Task NOT running");
}

// tail is raw input and expectedTail is the escaped output, so the two may differ in length even
// where nothing is cut.
struct CutCase {
    const char* name;
    std::size_t fillerBytes;
    std::string tail;
    std::string expectedTail;
};

// Fill 'a' up to a tail; the message is cut after MAX_MESSAGE_SIZE bytes.
const CutCase cutCases[] = {
    {"ExactlyTheLimit", MAX_MESSAGE_SIZE - 2, "\xC3\xA9", "\xC3\xA9"},
    {"OneMoreInsideTwoByteCharacter", MAX_MESSAGE_SIZE - 1, "\xC3\xA9", "\xC3"},
    {"OneMoreInsideThreeByteCharacter", MAX_MESSAGE_SIZE - 2, "\xE2\x82\xAC", "\xE2\x82"},
    {"OneMorePlainByte", MAX_MESSAGE_SIZE, "b", ""},
    {"EscapeBeforeTheCut", MAX_MESSAGE_SIZE - 1, "\"\"", "\\\""},
    {"FarLonger", MAX_MESSAGE_SIZE - 1, "z" + std::string(100000, 'y'), "z"},
};

// The cut counts message bytes before escaping and ignores character borders. With one byte of
// room left, a two-byte character loses its second byte, while a quote fits whole and comes out as
// two bytes.
class JsonCutTest : public JsonEventTest, public testing::WithParamInterface<CutCase> {};

TEST_P(JsonCutTest, TakesTheFirstMaxMessageSizeBytes) {
    const CutCase& c = GetParam();
    const std::string filler(c.fillerBytes, 'a');
    const std::string line = log4cplus::formatJsonEvent(makeEvent(filler + c.tail));
    // Compared with == inside EXPECT_TRUE so that a failure prints the size and the last 16 bytes
    // instead of two huge strings.
    EXPECT_TRUE(line == expectedLine("", filler + c.expectedTail))
        << "size " << line.size() << ", ends with " << line.substr(line.size() - 16);
    // The limit holds for the message alone; the other members come on top of it, so the finished
    // line is longer.
    EXPECT_GT(line.size(), MAX_MESSAGE_SIZE);
}

INSTANTIATE_TEST_SUITE_P(Cut, JsonCutTest, testing::ValuesIn(cutCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
