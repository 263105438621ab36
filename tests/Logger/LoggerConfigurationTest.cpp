#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Logger/Cpp/LoggerConfiguration.h"

namespace {

// Key, blanks after it, value: the properties as they must read, counted by
// hand rather than by the padding rule.
std::string expectedText(const std::string& server, const std::string& token) {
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
    const std::string path = "/home/u/Library/Application Support/Palvorin/logs/a=b c.log";
    EXPECT_EQ(Cpp::makeLoggerConfiguration(path),
              expectedText(server, token) + "log4cplus.appender.RLogFile.File = " + path);
}

TEST_F(LogServiceEnvironment, EnvironmentOverridesTheBuildSettings) {
    EXPECT_EQ(Cpp::logServiceSettings().logServer, server);
    EXPECT_EQ(Cpp::logServiceSettings().token, token);
}

TEST(LoggerConfiguration, BuildSettingsNeverReachARealHost) {
    unsetenv("PALVORIN_LOG_SERVER");
    unsetenv("PALVORIN_LOG_TOKEN");
    const Cpp::LogServiceSettings settings = Cpp::logServiceSettings();
    EXPECT_TRUE(settings.logServer.ends_with(".invalid")) << settings.logServer;
    EXPECT_EQ(settings.token, "00000000-0000-0000-0000-000000000000");
}

TEST_F(LogServiceEnvironment, ValueThatWouldAddAPropertyLineIsNotTaken) {
    setenv("PALVORIN_LOG_SERVER", "x\r\nlog4cplus.appender.Extra=log4cplus::ConsoleAppender", 1);
    unsetenv("PALVORIN_LOG_TOKEN");
    const std::string text = Cpp::makeLoggerConfiguration("/tmp/x.log");
    EXPECT_EQ(text.find("Extra"), std::string::npos);
    EXPECT_EQ(Cpp::logServiceSettings().logServer.find('\n'), std::string::npos);
}

} // namespace
