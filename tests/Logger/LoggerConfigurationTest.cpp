/*
 * Pins down the logging configuration text byte for byte, and the rules for the values that go
 * into it. expectedText builds the reference from a table of its own, and the cases compare it
 * with what the Cpp functions return. Server and token come from two environment variables or else
 * from the BUILD_ macros, so other cases change the variables and watch which source wins. The
 * environment belongs to the whole process: the fixture sets both variables before a case and
 * removes them afterwards, and a case without it that reads them clears them itself.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Logger/Cpp/LoggerConfiguration.h"

namespace {

// Key, blanks after it, value: the properties as they must read, counted by
// hand rather than by the padding rule.
std::string expectedText(const std::string& server, const std::string& token) {
    // Key and blanks together fill 53 columns in each row, so the equals signs line up: 20 + 33
    // for the root logger, 52 + 1 for the conversion pattern. A changed key needs its count of
    // blanks changed with it.
    const struct {
        const char* key;
        int blanks;
        std::string value;
    } lines[] = {
        {"log4cplus.rootLogger", 33, "DEBUG, RLogFile, LogglyLog"},
        {"log4cplus.additivity", 33, "true"},
        {"log4cplus.appender.RLogFile", 26, "log4cplus::RollingFileAppender"},
        {"log4cplus.appender.RLogFile.MaxFileSize", 14, "1MB"},
        {"log4cplus.appender.RLogFile.MaxBackupIndex", 11, "5"},
        {"log4cplus.appender.RLogFile.ImmediateFlush", 11, "true"},
        {"log4cplus.appender.RLogFile.layout", 19, "log4cplus::PatternLayout"},
        {"log4cplus.appender.RLogFile.layout.ConversionPattern", 1,
         "%-5p [%D{%Y-%m-%d %H:%M:%S.%q}][%t][%c] - %m%n"},
        {"log4cplus.appender.LogglyLog", 25, "log4cplus::LogglyAppender"},
        {"log4cplus.appender.LogglyLog.logServer", 15, server},
        {"log4cplus.appender.LogglyLog.token", 19, token},
    };
    std::string text;
    for (const auto& line : lines) {
        // The last line gets a line end as well, so the file property that makeLoggerConfiguration
        // appends starts on a line of its own.
        text += line.key + std::string(line.blanks, ' ') + "= " + line.value + "\r\n";
    }
    return text;
}

const std::string server = "collector.example.invalid";
const std::string token = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";

class LogServiceEnvironment : public testing::Test {
protected:
    void SetUp() override {
        setenv("PALVORIN_LOG_SERVER", server.c_str(), 1);
        setenv("PALVORIN_LOG_TOKEN", token.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("PALVORIN_LOG_SERVER");
        unsetenv("PALVORIN_LOG_TOKEN");
    }
};

TEST(LoggerConfiguration, TextIsTheElevenLinesByteForByte) {
    EXPECT_EQ(Cpp::loggerConfigurationText({server, token}), expectedText(server, token));
}

TEST_F(LogServiceEnvironment, CompleteTextNamesTheFileUnchangedWithoutLineEnd) {
    // The blanks and the equals sign in this path must appear as they are, without quotes or
    // escapes.
    const std::string path = "/home/u/Library/Application Support/Palvorin/logs/a=b c.log";
    EXPECT_EQ(Cpp::makeLoggerConfiguration(path),
              expectedText(server, token) + "log4cplus.appender.RLogFile.File = " + path);
}

TEST_F(LogServiceEnvironment, EnvironmentOverridesTheBuildSettings) {
    EXPECT_EQ(Cpp::logServiceSettings().logServer, server);
    EXPECT_EQ(Cpp::logServiceSettings().token, token);
}

// Whatever this build was configured with comes through when the
// environment says nothing, an empty variable counting as unset.
TEST(LoggerConfiguration, WithoutEnvironmentTheBuildSettingsApply) {
    // The variables may be set where the tests are run, so they are removed before the build's
    // values are expected.
    unsetenv("PALVORIN_LOG_SERVER");
    unsetenv("PALVORIN_LOG_TOKEN");
    EXPECT_EQ(Cpp::logServiceSettings().logServer, BUILD_LOG_SERVER);
    EXPECT_EQ(Cpp::logServiceSettings().token, BUILD_LOG_TOKEN);
    setenv("PALVORIN_LOG_SERVER", "", 1);
    setenv("PALVORIN_LOG_TOKEN", "", 1);
    EXPECT_EQ(Cpp::logServiceSettings().logServer, BUILD_LOG_SERVER);
    EXPECT_EQ(Cpp::logServiceSettings().token, BUILD_LOG_TOKEN);
    // An empty variable falls back without being reported; only a value that was refused is named.
    EXPECT_TRUE(Cpp::ignoredSettingVariables().empty());
    unsetenv("PALVORIN_LOG_SERVER");
    unsetenv("PALVORIN_LOG_TOKEN");
}

// Each variable is judged on its own: the one that does not fit gives way to
// the build's value, the other is taken.
TEST_F(LogServiceEnvironment, ValueOfTheWrongKindFallsBackToTheBuildValue) {
    for (const char* badServer : {"a b", "127.0.0.1/x", "${OTHER}", "h\tx"}) {
        setenv("PALVORIN_LOG_SERVER", badServer, 1);
        EXPECT_EQ(Cpp::logServiceSettings().logServer, BUILD_LOG_SERVER) << badServer;
        EXPECT_EQ(Cpp::logServiceSettings().token, token);
    }
    // The loop above leaves its last bad server in place. Without this line the server check in
    // the next loop would meet the build's value.
    setenv("PALVORIN_LOG_SERVER", server.c_str(), 1);
    for (const char* badToken : {"abc${def", "${OTHER}", "a b", "a?b", "a#b", "a/b", "a.b"}) {
        setenv("PALVORIN_LOG_TOKEN", badToken, 1);
        EXPECT_EQ(Cpp::logServiceSettings().token, BUILD_LOG_TOKEN) << badToken;
        EXPECT_EQ(Cpp::logServiceSettings().logServer, server);
    }
}

TEST_F(LogServiceEnvironment, IgnoredVariablesAreNamed) {
    EXPECT_TRUE(Cpp::ignoredSettingVariables().empty());
    setenv("PALVORIN_LOG_TOKEN", "abc${def", 1);
    EXPECT_EQ(Cpp::ignoredSettingVariables(), std::vector<std::string>{"PALVORIN_LOG_TOKEN"});
    setenv("PALVORIN_LOG_SERVER", "a b", 1);
    // The server is named first although the token was set to a bad value earlier, so the order is
    // fixed and does not follow the calls.
    EXPECT_EQ(Cpp::ignoredSettingVariables(),
              (std::vector<std::string>{"PALVORIN_LOG_SERVER", "PALVORIN_LOG_TOKEN"}));
}

// The configuration takes only values that the build would take too.
TEST(LoggerConfiguration, BuildSettingsAreOfTheirKind) {
    // These values step in when a variable is refused, so they have to pass the same checks.
    EXPECT_TRUE(Cpp::isHostSetting(BUILD_LOG_SERVER));
    EXPECT_TRUE(Cpp::isTokenSetting(BUILD_LOG_TOKEN));
}

struct CheckCase {
    std::string value;
    bool host;
    bool token;
    bool propertyText;

    friend std::ostream& operator<<(std::ostream& out, const CheckCase& c) {
        return out << testing::PrintToString(c.value);
    }
};

class SettingCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(SettingCheck, TakesOnlyValuesOfItsKind) {
    EXPECT_EQ(Cpp::isHostSetting(GetParam().value), GetParam().host);
    EXPECT_EQ(Cpp::isTokenSetting(GetParam().value), GetParam().token);
    EXPECT_EQ(Cpp::fitsPropertyText(GetParam().value), GetParam().propertyText);
}

// The three checks are separate. Colons and dots fit a host but not a token, an underscore the
// reverse, and hex digits with dashes fit both. Property text is the widest kind: it refuses line
// breaks and "${", so "a$b" passes and "abc${def" does not. The empty string is neither host nor
// token, yet it is valid property text.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingCheck,
    testing::Values(
        CheckCase{"logs.example.com", true, false, true}, CheckCase{"127.0.0.1", true, false, true},
        CheckCase{"::1", true, false, true}, CheckCase{"fe80::1:Ab", true, false, true},
        CheckCase{"0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0", true, true, true},
        CheckCase{"Tok_en", false, true, true}, CheckCase{"", false, false, true},
        CheckCase{"a b", false, false, true}, CheckCase{"a\tb", false, false, true},
        CheckCase{"a?b", false, false, true}, CheckCase{"a#b", false, false, true},
        CheckCase{"a/b", false, false, true}, CheckCase{"a=b", false, false, true},
        CheckCase{"a$b", false, false, true}, CheckCase{"\u00e9t\u00e9", false, false, true},
        CheckCase{"a\nb", false, false, false}, CheckCase{"a\rb", false, false, false},
        CheckCase{"${OTHER}", false, false, false}, CheckCase{"abc${def", false, false, false}));

// A path that would add a property line or be replaced from the environment
// is left out; the rest of the text stays as it is.
TEST_F(LogServiceEnvironment, PathThatDoesNotFitTheTextIsLeftOut) {
    for (const std::string path :
         {"/home/x\nlog4cplus.appender.LogglyLog.token = INJ/logs/a.log", "/home/x\r/logs/a.log",
          "/home/${PALVORIN_LOG_TOKEN}/logs/a.log"}) {
        // The key stays with an empty value, so the text ends with the blank after the equals
        // sign.
        EXPECT_EQ(Cpp::makeLoggerConfiguration(path),
                  expectedText(server, token) + "log4cplus.appender.RLogFile.File = ")
            << path;
    }
}

TEST_F(LogServiceEnvironment, ValueThatWouldAddAPropertyLineIsNotTaken) {
    // The value is refused as a whole, not cut at the line break: "x" alone would pass as a host.
    setenv("PALVORIN_LOG_SERVER", "x\r\nlog4cplus.appender.Extra=log4cplus::ConsoleAppender", 1);
    // With the token taken from the build, the server variable is the one place that could bring
    // "Extra" into the text.
    unsetenv("PALVORIN_LOG_TOKEN");
    const std::string text = Cpp::makeLoggerConfiguration("/tmp/x.log");
    EXPECT_EQ(text.find("Extra"), std::string::npos);
    EXPECT_EQ(Cpp::logServiceSettings().logServer.find('\n'), std::string::npos);
}

} // namespace
