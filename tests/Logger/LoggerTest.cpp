/*
 * Checks the Logger wrapper by what it leaves behind: the calling thread's log4cplus MDC, the
 * lines of the log file and log4cplus's own diagnostics. Logger::shared() and the log4cplus
 * configuration belong to the whole process, so what one case stores is still there for the next,
 * and a LoggerTest case that compares the MDC first sets the values it compares. Cases that need
 * untouched state run through inProcessOfItsOwn, where a child process reports back by its exit
 * status. The usual order is to store values, call initLogger with a path in a temporary folder,
 * log, and read the file back.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <log4cplus/logger.h>
#include <log4cplus/mdc.h>

#include "DiagnosticCapture.h"
#include "Logger/Logger.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

using Mdc = std::map<std::string, std::string>;

// The MDC belongs to a thread, so this shows the calling thread's values. It returns a copy, which
// stays as it was when a later initLogger changes the context, and which compares directly with a
// literal map.
Mdc currentMdc() {
    const auto& context = log4cplus::getMDC().getContext();
    return Mdc(context.begin(), context.end());
}

// A final line end adds no empty entry: "a\nb\n" gives two lines, and an empty text gives none. An
// unfinished last line still counts.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

// The folder holds the case's log files.
class LoggerTest : public testing::Test {
protected:
    // Must stay above folder, which is initialised from it; members are built in the order of
    // their declaration.
    TempFolder temp;
    const fs::path folder{temp.path()};
};

// In a death test's child, gtest reports nothing itself: its failures go to
// standard error, which the parent shows, and set the exit status.
[[noreturn]] void exitWithTheFailures() {
    // Holds what the running case has recorded so far, which is why this must be called after the
    // check and not before.
    const testing::TestResult* result =
        testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result->total_part_count(); ++i)
        std::cerr << result->GetTestPartResult(i) << '\n';
    // std::exit does not unwind the stack, so the caller has to let its local objects go before it
    // comes here.
    std::exit(result->Failed() ? 1 : 0);
}

// Runs check in a child process of its own, so that it meets a Logger whose
// values no other case stored and a log4cplus that no other case configured,
// in whatever order the cases run.
void inProcessOfItsOwn(const std::function<void(const fs::path& folder)>& check) {
    // The threadsafe style starts the test program anew for the child and runs just this case up
    // to the death statement. The fast style would merely fork, and the child would inherit the
    // Logger and the log4cplus state of earlier cases.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The inner block ends before the exit so that TempFolder's destructor still runs. A failed
    // ASSERT inside check returns from check alone, so control still reaches exitWithTheFailures
    // and the status becomes 1. The empty pattern accepts whatever the child wrote to standard
    // error.
    EXPECT_EXIT(
        {
            {
                TempFolder temp;
                check(temp.path());
            }
            exitWithTheFailures();
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(LoggerTest, SharedIsOneObjectAndCreatesTheLoggerBeforeConfiguration) {
    Logger* first = Logger::shared();
    EXPECT_EQ(Logger::shared(), first);
    // No initLogger call comes first here: obtaining the shared object is enough for log4cplus to
    // know the name.
    EXPECT_TRUE(log4cplus::Logger::exists("brinwell"));
}

TEST_F(LoggerTest, ConversionKeepsEveryUtf8Byte) {
    const Logger* logger = Logger::shared();
    // Nil and the empty string can't be told apart after conversion; both give an empty string.
    EXPECT_EQ(logger->converToCppString(std::nullopt), "");
    EXPECT_EQ(logger->converToCppString(std::string()), "");
    // U+00E9 takes two bytes in UTF-8 (C3 A9), so the size counts bytes and not characters.
    EXPECT_EQ(logger->converToCppString("\u00e9").size(), 2u);
    // The length is given because a plain C string would end at the zero byte. It is 6: a, zero
    // and b take one byte each, U+4E2D takes three.
    const std::string withZero("a\0b\u4e2d", 6);
    EXPECT_EQ(logger->converToCppString(withZero), withZero);
}

TEST_F(LoggerTest, InitLoggerPutsTheStoredValuesIntoTheMdc) {
    Logger* logger = Logger::shared();
    logger->setProcess("Game");
    // A second call replaces the first value, so the map below holds Game2 and no trace of Game.
    logger->setProcess("Game2");
    // A value set to nil still puts its key into the MDC, with an empty text. A value that was
    // never set leaves no key, as the case in a fresh process below shows.
    logger->setEulatorId(std::nullopt);
    logger->setInstallationId("install");
    logger->setVersion("1.2.3.0");
    logger->initLogger((folder / "Game2.log").string());
    // The whole map is compared, so a surplus key fails as much as a wrong value.
    EXPECT_EQ(currentMdc(), (Mdc{{"emulatorId", ""},
                                 {"installationId", "install"},
                                 {"process", "Game2"},
                                 {"version", "1.2.3.0"}}));

    logger->setVersion("2.0");
    EXPECT_EQ(currentMdc().at("version"), "1.2.3.0");
    logger->initLogger((folder / "Game2.log").string());
    EXPECT_EQ(currentMdc().at("version"), "2.0");
}

TEST(LoggerInFreshProcess, OnlyStoredValuesReachTheMdcAndOnlyOnTheConfiguringThread) {
    inProcessOfItsOwn([](const fs::path& folder) {
        Logger* logger = Logger::shared();
        logger->setInstallationId("install");
        logger->initLogger((folder / "x.log").string());
        EXPECT_EQ(currentMdc(), (Mdc{{"installationId", "install"}}));

        // The entry makes the later check meaningful: the map can only be empty if the thread
        // really replaced it. The join comes before the read because the thread writes to this
        // local variable by reference.
        Mdc other{{"sentinel", ""}};
        std::thread([&other] { other = currentMdc(); }).join();
        EXPECT_TRUE(other.empty());
    });
}

TEST_F(LoggerTest, RecordsReachTheFileInItsPatternAndDebugIsDropped) {
    Logger* logger = Logger::shared();
    const fs::path file = folder / "Game.log";
    logger->initLogger(file.string());
    logger->logDebug("debug {}", 1);
    logger->logInfo("Prepared task: {}", "cmd \"x\"");
    logger->logWarn("warn");
    logger->logError("{}", "");
    // The percent sign must come out as it is; a message that went through a printf-style format
    // would lose or misread it.
    logger->logFatal("100%");

    const std::vector<std::string> written = lines(TempFolder::read(file));
    // Five calls leave four lines, since the debug record is dropped. The case stops here on a
    // mismatch because the lines below index into the vector.
    ASSERT_EQ(written.size(), 4u);
    // Matches a part such as "[2024-01-02 03:04:05.678][...][brinwell] - ". The second pair of
    // brackets must hold something, but its content is left open because it differs between runs.
    const std::string stamp =
        R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\]\[[^\]]+\]\[brinwell\] - )";
    EXPECT_TRUE(
        std::regex_match(written[0], std::regex("INFO  " + stamp + "Prepared task: cmd \"x\"")))
        << written[0];
    EXPECT_TRUE(std::regex_match(written[1], std::regex("WARN  " + stamp + "warn"))) << written[1];
    // With an empty message the line still ends in the blank after the dash, and regex_match,
    // which has to cover the whole line, demands it.
    EXPECT_TRUE(std::regex_match(written[2], std::regex("ERROR " + stamp))) << written[2];
    EXPECT_TRUE(std::regex_match(written[3], std::regex("FATAL " + stamp + "100%"))) << written[3];
}

// Counts how often {fmt} asks for its text.
struct Described {
    // Points to a counter of the caller, which must outlive the formatting. A pointer is used
    // because the formatter sees the value as const yet has to count.
    int* descriptions;
};

} // namespace

// A specialisation can't be declared inside the unnamed namespace, so that namespace is closed
// above and opened again below. The base class supplies the parsing of the format specification.
template <> struct fmt::formatter<Described> : fmt::formatter<std::string_view> {
    auto format(const Described& value, fmt::format_context& context) const {
        ++*value.descriptions;
        return fmt::formatter<std::string_view>::format("described", context);
    }
};

namespace {

TEST_F(LoggerTest, DebugFormatsItsArgumentsButWritesNothing) {
    const fs::path file = folder / "Game.log";
    Logger::shared()->initLogger(file.string());
    int descriptions = 0;
    // The text is built before the level is looked at: the counter goes from 0 to 1 although no
    // line appears. Costly arguments of logDebug are therefore paid for even when debug is off.
    Logger::shared()->logDebug("{}", Described{&descriptions});
    EXPECT_EQ(descriptions, 1);
    Logger::shared()->logInfo("{}", Described{&descriptions});
    EXPECT_EQ(descriptions, 2);
    const std::vector<std::string> written = lines(TempFolder::read(file));
    ASSERT_EQ(written.size(), 1u);
    EXPECT_TRUE(written[0].starts_with("INFO ")) << written[0];
}

TEST(LoggerInFreshProcess, EmptyMessageIsStillARecordAtEachLevel) {
    inProcessOfItsOwn([](const fs::path& folder) {
        const fs::path file = folder / "Game.log";
        Logger* logger = Logger::shared();
        logger->initLogger(file.string());
        // No setter ran in this process, so initLogger had nothing to put into the MDC.
        EXPECT_TRUE(currentMdc().empty());
        logger->logInfo("{}", "");
        logger->logWarn("{}", "");
        logger->logError("{}", "");
        logger->logFatal("{}", "");
        const std::vector<std::string> written = lines(TempFolder::read(file));
        ASSERT_EQ(written.size(), 4u);
        // The level is padded to five characters and followed by a blank, hence two blanks after
        // INFO and WARN and one after ERROR and FATAL.
        const char* levels[] = {"INFO  ", "WARN  ", "ERROR ", "FATAL "};
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_TRUE(written[i].starts_with(levels[i])) << written[i];
            EXPECT_TRUE(written[i].ends_with("][brinwell] - ")) << written[i];
        }
    });
}

TEST_F(LoggerTest, FilePathWithBlanksAndEqualsSignNamesExactlyThatFile) {
    const fs::path file = folder / "Application Support" / "a = b.log";
    // The parent folder is made beforehand, so the case is about how the name is taken and not
    // about creating folders. A path cut at a blank or at the equals sign would leave this file
    // without the record.
    fs::create_directory(folder / "Application Support");
    Logger::shared()->initLogger(file.string());
    Logger::shared()->logInfo("hello");
    EXPECT_NE(TempFolder::read(file).find("hello"), std::string::npos);
}

TEST_F(LoggerTest, UnknownLogServiceAppenderLeavesTheFileAppenderWorking) {
    const fs::path file = folder / "Game.log";
    // Has to exist before initLogger, because log4cplus reports the unknown appender while it is
    // being configured.
    palvorin::test::DiagnosticCapture capture;
    Logger::shared()->initLogger(file.string());
    Logger::shared()->logInfo("still logged");
    const std::string diagnostics = capture.text();
    EXPECT_NE(diagnostics.find("Cannot find AppenderFactory: log4cplus::LogglyAppender"),
              std::string::npos)
        << diagnostics;
    EXPECT_NE(TempFolder::read(file).find("still logged"), std::string::npos);
}

TEST_F(LoggerTest, SecondInitLoggerAppendsToTheSameFile) {
    const fs::path file = folder / "Game.log";
    Logger::shared()->initLogger(file.string());
    Logger::shared()->logInfo("first");
    Logger::shared()->initLogger(file.string());
    Logger::shared()->logInfo("second");
    const std::vector<std::string> written = lines(TempFolder::read(file));
    // Both lines must be there: configuring again for the same path must neither truncate the file
    // nor leave the first appender writing along, which would double the second record.
    ASSERT_EQ(written.size(), 2u);
    EXPECT_TRUE(written[0].ends_with("first"));
    EXPECT_TRUE(written[1].ends_with("second"));
}

// Needs a log4cplus that was never configured.
TEST(LoggerInFreshProcess, RecordsBeforeInitLoggerAreDroppedWithOneReport) {
    inProcessOfItsOwn([](const fs::path&) {
        palvorin::test::DiagnosticCapture capture;
        // Three records are logged so that one report can be told from one report per record.
        // log4cplus gives this warning once for its hierarchy, so in a shared process an earlier
        // case could already have used it up.
        for (int i = 0; i < 3; ++i) {
            Logger::shared()->logError("lost {}", i);
        }
        const std::string text = capture.text();
        EXPECT_EQ(
            palvorin::test::occurrences(text, "No appenders could be found for logger (brinwell)."),
            1u)
            << text;
        EXPECT_EQ(
            palvorin::test::occurrences(text, "Please initialize the log4cplus system properly."),
            1u)
            << text;
        // The dropped messages must not turn up in the diagnostics either.
        EXPECT_EQ(text.find("lost"), std::string::npos) << text;
    });
}

} // namespace
