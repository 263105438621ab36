// Outside values that end up in the logging configuration text: the bundle's
// CFBundleExecutable and the home folder (in the log file's path) and the log
// service settings from the environment. A line break would start a property
// of its own and "${NAME}" would be replaced from the environment; none of
// them may reshape the configuration. Each case runs in a sandbox of its own.

#include "Collector.h"
#include "E2eCase.h"
#include "E2eExpect.h"
#include "E2eFiles.h"
#include "E2eGame.h"

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace palvorin::e2e {
namespace {

using palvorin::test::Collector;

class HostileSettings : public LauncherCase {};

std::string targetFor(const std::string& token) {
    return "/bulk/" + token + "/tag/palvorin";
}

// Everything the collector got, once the exited launcher's connection is
// closed: every request well-formed and posted with the token.
std::vector<nlohmann::ordered_json> postedLines(const Collector& collector,
                                                const std::string& token) {
    EXPECT_TRUE(collector.waitForRequests(1, 5s));
    EXPECT_TRUE(collector.waitForClientCloses(1, 5s));
    for (const auto& connection : collector.connections())
        EXPECT_FALSE(connection.parseError) << connection.raw;
    std::vector<nlohmann::ordered_json> lines;
    for (const auto& request : collector.requests()) {
        EXPECT_EQ(request.target, targetFor(token));
        for (auto& line : parseJsonLines(request.body))
            lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> lineMessages(const std::vector<nlohmann::ordered_json>& lines) {
    std::vector<std::string> messages;
    for (const auto& line : lines)
        messages.push_back(line["message"]);
    return messages;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

struct ProcessNameCase {
    std::string name;
    std::string process;    // CFBundleExecutable
    std::string executable; // the bundle's executable file
    std::string logFile;    // the one file in the log folder

    friend std::ostream& operator<<(std::ostream& out, const ProcessNameCase& c) {
        return out << c.name;
    }
};

class HostileProcessName : public HostileSettings,
                           public ::testing::WithParamInterface<ProcessNameCase> {};

// The log file is named after the next plain name in line; the lines still
// carry CFBundleExecutable exactly, escaped, and the build's token.
TEST_P(HostileProcessName, NamesTheLogFileAfterAFallbackAndKeepsTheProcessValue) {
    Collector collector;
    GameOptions options;
    options.executable = GetParam().executable;
    const Game game(gameRoot(), options);
    game.bundle().writeInfo(
        {{"CFBundleExecutable", GetParam().process}, {"CFBundleShortVersionString", "1.2.3"}});
    // Where "../" steps out of the log folder: it exists, so a file could be made there.
    const fs::path escaped = (game.logFolder() / "../../../../../../tmp").lexically_normal();
    fs::create_directories(escaped);

    const RunResult result = game.run();

    expectCleanExit(result);
    EXPECT_EQ(listTree(game.logFolder()), std::set<std::string>{GetParam().logFile});
    EXPECT_TRUE(listTree(escaped).empty());
    const auto lines = postedLines(collector, testToken);
    const auto records = parseLogRecords(readFile(game.logFolder() / GetParam().logFile));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(lineMessages(lines), messagesOf(records));
    for (const auto& line : lines)
        EXPECT_EQ(line["process"], GetParam().process);
    EXPECT_EQ(result.err.find(testToken), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Case, HostileProcessName,
    ::testing::Values(ProcessNameCase{"LineBreak", "x\nlog4cplus.appender.LogglyLog.token = INJ",
                                      "StarHarvest", "StarHarvest.log"},
                      ProcessNameCase{"ParentFolders", "../../../../../../tmp/escaped",
                                      "StarHarvest", "StarHarvest.log"},
                      ProcessNameCase{"Reference", "${PALVORIN_LOG_TOKEN}", "StarHarvest",
                                      "StarHarvest.log"},
                      ProcessNameCase{"ExecutableNameToo", "${PALVORIN_LOG_TOKEN}", "Star${HOME}",
                                      "launcher.log"}),
    [](const auto& info) { return info.param.name; });

struct TokenCase {
    std::string name;
    Environment overrides;
    std::vector<std::string> hidden; // never shown by the run

    friend std::ostream& operator<<(std::ostream& out, const TokenCase& c) { return out << c.name; }
};

class HostileToken : public HostileSettings, public ::testing::WithParamInterface<TokenCase> {};

// A token of the wrong kind gives way to the build's token; the system log
// names the variable, and nothing shows its value.
TEST_P(HostileToken, IsReplacedByTheBuildsTokenAndNeverShown) {
    Collector collector;
    const Game game(gameRoot());

    const RunResult result = game.run(GetParam().overrides);

    expectCleanExit(result);
    const auto lines = postedLines(collector, buildLogToken());
    EXPECT_EQ(lineMessages(lines), messagesOf(game.logRecords()));
    EXPECT_EQ(occurrences(result.err, "PALVORIN_LOG_TOKEN ignored"), 1u) << result.err;
    for (const auto& hidden : GetParam().hidden) {
        EXPECT_EQ(result.err.find(hidden), std::string::npos) << result.err;
        EXPECT_EQ(result.out.find(hidden), std::string::npos) << result.out;
        EXPECT_EQ(readFile(game.logFile()).find(hidden), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Case, HostileToken,
    ::testing::Values(
        // Replaced from the environment, OTHER would end the request line and
        // start a second request on the connection.
        TokenCase{"Reference",
                  {{"PALVORIN_LOG_TOKEN", "${OTHER}"},
                   {"OTHER", "x HTTP/1.1\r\nHost: a\r\n\r\nPOST /smuggled"}},
                  {"${OTHER}", "smuggled"}},
        TokenCase{"UnclosedReference", {{"PALVORIN_LOG_TOKEN", "secret${def"}}, {"secret"}},
        TokenCase{"Blank", {{"PALVORIN_LOG_TOKEN", "secret token"}}, {"secret"}},
        TokenCase{"Query", {{"PALVORIN_LOG_TOKEN", "secret?x=1"}}, {"secret"}},
        TokenCase{"Fragment", {{"PALVORIN_LOG_TOKEN", "secret#x"}}, {"secret"}}),
    [](const auto& info) { return info.param.name; });

class HostileHome : public HostileSettings,
                    public ::testing::WithParamInterface<std::pair<std::string, std::string>> {};

// A home folder that the property text cannot take leaves the file appender
// without a file; the log service still gets every record, with the token.
TEST_P(HostileHome, LeavesOutTheLogFileAndTheServiceStillGetsTheRecords) {
    Collector collector;
    const Game game(gameRoot());
    const fs::path home = gameRoot() / GetParam().second;

    const RunResult result = game.run({{"HOME", home.string()}});

    expectCleanExit(result);
    const fs::path logFolder = home / "Library/Application Support/Palvorin/logs";
    EXPECT_TRUE(fs::is_directory(logFolder));
    EXPECT_TRUE(listTree(logFolder).empty());
    EXPECT_EQ(occurrences(result.err, "No log file: "), 1u) << result.err;
    EXPECT_EQ(result.err.find(testToken), std::string::npos) << result.err;
    // The task records, whichever way the quick stand-in's start is judged.
    const auto messages = lineMessages(postedLines(collector, testToken));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Prepared task: " + commandFor(game.bundle().descriptor()));
}

INSTANTIATE_TEST_SUITE_P(
    Case, HostileHome,
    ::testing::Values(
        std::pair<std::string, std::string>{"LineBreak", "home\nlog4cplus.appender.LogglyLog."
                                                         "token = INJ"},
        std::pair<std::string, std::string>{"Reference", "home${PALVORIN_LOG_TOKEN}"}),
    [](const auto& info) { return info.param.first; });

} // namespace
} // namespace palvorin::e2e
