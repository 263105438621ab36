// The facade with the log service appender linked in, against the loopback
// collector on port 80: each case runs in a sandbox of its own.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <log4cplus/mdc.h>
#include <nlohmann/json.hpp>

#include "Collector.h"
#include "Logger/Logger.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using palvorin::test::Collector;

std::vector<nlohmann::json> linesOf(const std::string& body) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(body);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
}

class LoggerService : public testing::Test {
protected:
    void SetUp() override {
        PALVORIN_REQUIRE_SANDBOX();
        setenv("PALVORIN_LOG_SERVER", "127.0.0.1", 1);
        setenv("PALVORIN_LOG_TOKEN", "7a1b2c3d-0000-4000-8000-000000000001", 1);
    }

    TempFolder temp;
    const fs::path folder{temp.path()};
};

// Reconfiguring replaces the log service appender: the earlier one posts
// what it held, with the identity values of its time, at that moment; the
// later records wait in the new one, and the file keeps every record.
TEST_F(LoggerService, SecondInitLoggerPostsWhatTheEarlierAppenderHeld) {
    Collector collector;
    const fs::path file = folder / "Game.log";
    Logger* logger = Logger::shared();
    logger->setProcess("Game");
    logger->setVersion("1.0");
    logger->initLogger(file.string());
    logger->logInfo("first");
    logger->logDebug("dropped");
    EXPECT_EQ(collector.connectionCount(), 0u);

    logger->setVersion("2.0");
    logger->initLogger(file.string());

    ASSERT_TRUE(collector.waitForRequests(1, 2s));
    const auto posted = linesOf(collector.requests()[0].body);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0]["message"], "first");
    EXPECT_EQ(posted[0]["version"], "1.0");
    EXPECT_EQ(posted[0]["process"], "Game");
    EXPECT_EQ(log4cplus::getMDC().getContext().at("version"), "2.0");

    logger->logInfo("second");
    EXPECT_EQ(collector.requestCount(), 1u);
    const std::string text = TempFolder::read(file);
    EXPECT_NE(text.find("] - first\n"), std::string::npos) << text;
    EXPECT_NE(text.find("] - second\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("dropped"), std::string::npos);
}

// A log file that cannot be opened, or an empty path, costs only the file:
// the log service still gets every record.
TEST_F(LoggerService, LogFileThatCannotBeOpenedLeavesTheLogServiceWorking) {
    Collector collector;
    Logger* logger = Logger::shared();
    logger->initLogger((folder / "missing folder" / "Game.log").string());
    logger->logInfo("no file");
    logger->initLogger("");
    logger->logWarn("empty path");
    logger->initLogger((folder / "Game.log").string());

    ASSERT_TRUE(collector.waitForRequests(2, 2s));
    const auto requests = collector.requests();
    EXPECT_EQ(linesOf(requests[0].body).at(0)["message"], "no file");
    EXPECT_EQ(linesOf(requests[1].body).at(0)["message"], "empty path");
    EXPECT_FALSE(fs::exists(folder / "missing folder"));
}

} // namespace
