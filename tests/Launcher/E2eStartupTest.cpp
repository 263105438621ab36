// The launcher as the user meets it: the real bin/launcher, copied into game
// bundles, opened with a temporary home folder and a recording stand-in
// Tollwick at its fixed path. Each case runs in a sandbox of its own.

#include "Collector.h"
#include "E2eCase.h"
#include "E2eExpect.h"
#include "E2eFiles.h"
#include "E2eGame.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace palvorin::e2e {
namespace {

// Runs the launcher as a child process and judges it from outside: by its exit, its stderr, the
// log file, the support folder and the calls that Tollwick recorded. A case builds a Game, changes
// files in or around it where needed, runs it, and reads the results back through the same Game.
// Such changes must be in place before run() or start(). Cases with several bundles start all of
// them first and wait for them in a second loop. Some cases delete Tollwick or its working folder
// at their fixed paths, so they rely on having these to themselves.
class LauncherStartup : public LauncherCase {};

// true when the records hold one of that level and message.
bool hasRecord(const std::vector<LogRecord>& records, const std::string& level,
               const std::string& message) {
    // The message has to match as a whole, so extra text before or after it does not count. Thread
    // and time are ignored.
    return std::any_of(records.begin(), records.end(), [&](const LogRecord& record) {
        return record.level == level && record.message == message;
    });
}

// Everything below the support folder except the log folder's content.
std::set<std::string> supportEntriesBesideLogs(const Game& game) {
    std::set<std::string> entries;
    // With position 0, rfind can match only at the start, so this is a prefix test. Of "a", "logs"
    // and "logs/StarHarvest.log" it keeps the first two, so the log folder itself stays visible.
    for (const auto& entry : listTree(game.supportFolder()))
        if (entry.rfind("logs/", 0) != 0)
            entries.insert(entry);
    return entries;
}

// Arguments, such as another descriptor, change nothing.
TEST_F(LauncherStartup, CopiesDescriptorStartsTollwickAndLogsBothRecords) {
    const Game game(gameRoot("game"));
    const fs::path otherDescriptor = scratch.path() / "other/game.json";
    // A real file with a package name of its own: if the launcher took its first argument as the
    // descriptor, a copy named "com.example.other.json" would appear and the check of the support
    // entries would fail.
    writeFile(otherDescriptor, R"({"ApkPackageName": "com.example.other"})");
    StartOptions options;
    options.arguments = {otherDescriptor.string(), "-psn_0_4711", "--help", "game.json"};
    const RunResult result = game.run({}, options);

    expectCleanExit(result);
    expectTaskRecords(game);
    expectTollwickStartedWithDescriptor(game);
    EXPECT_EQ(readFile(game.copyOf(defaultPackage)), defaultDescriptor);
    EXPECT_EQ(readFile(game.bundle().descriptor()), defaultDescriptor);
    EXPECT_EQ(supportEntriesBesideLogs(game),
              (std::set<std::string>{"logs", std::string(defaultPackage) + ".json"}));
    expectTokenHidden(game, result);
}

TEST_F(LauncherStartup, BothRecordsComeFromOneThreadInOrderOfTime) {
    const Game game(gameRoot("game"));
    expectCleanExit(game.run());

    const auto records = game.logRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_FALSE(records[0].thread.empty());
    EXPECT_EQ(records[0].thread, records[1].thread);
    EXPECT_LE(records[0].time, records[1].time);
}

TEST_F(LauncherStartup, WithoutDescriptorNothingIsCopiedOrStarted) {
    const Game game(gameRoot("game"));
    fs::remove(game.bundle().descriptor());

    expectCleanExit(game.run());

    EXPECT_TRUE(game.tollwickCalls().empty());
    // The log folder is made all the same, because the missing descriptor is itself reported
    // through the log.
    EXPECT_EQ(supportEntriesBesideLogs(game), std::set<std::string>{"logs"});
    EXPECT_TRUE(
        hasRecord(game.logRecords(), "ERROR", "No game descriptor \"game.json\" in the bundle"));
    // The messages are searched by their opening words, since a command would follow them. None
    // may appear: the launcher has to stop before it prepares a task, not after a failed start.
    for (const auto& record : game.logRecords()) {
        EXPECT_EQ(record.message.find("Prepared task: "), std::string::npos);
        EXPECT_EQ(record.message.find("Task running with arguments: "), std::string::npos);
        EXPECT_EQ(record.message.find("Task NOT running with arguments: "), std::string::npos);
    }
}

// Descriptors whose package name cannot name a copy: no copy anywhere, and
// Tollwick still gets the descriptor. The bundles run side by side.
TEST_F(LauncherStartup, UnusablePackageNamesGiveNoCopyButStillStartTollwick) {
    const std::vector<std::pair<std::string, std::string>> descriptors = {
        {"empty name", R"({"ApkPackageName": ""})"},
        {"slash", R"({"ApkPackageName": "a/b"})"},
        {"dot", R"({"ApkPackageName": "."})"},
        {"dot dot", R"({"ApkPackageName": ".."})"},
        {"parent path", R"({"ApkPackageName": "../escaped"})"},
        // Cut at the zero byte, the copy would become an identity file.
        {"zero byte", R"({"ApkPackageName": "hwid.dat\u0000"})"},
        {"number", R"({"ApkPackageName": 42})"},
        {"null", R"({"ApkPackageName": null})"},
        {"array value", R"({"ApkPackageName": ["com.example.x"]})"},
        {"missing key", R"({"Title": "Star Harvest"})"},
        {"not JSON", "ApkPackageName = com.example.x"},
        {"empty file", ""},
        {"array at top", R"([{"ApkPackageName": "com.example.x"}])"},
    };
    // Members of runs are destroyed before those of games, in reverse order of declaration, so an
    // early exit drops the process handles before the games they belong to.
    std::vector<std::unique_ptr<Game>> games;
    std::vector<std::unique_ptr<ChildProcess>> runs;
    for (std::size_t i = 0; i < descriptors.size(); ++i) {
        games.push_back(std::make_unique<Game>(gameRoot("game" + std::to_string(i))));
        games.back()->bundle().writeDescriptor(descriptors[i].second);
        // A folder "a" would let a careless copy of "a/b" succeed.
        fs::create_directories(games.back()->supportFolder() / "a");
        // The result is collected in the second loop, so that the launchers overlap. The
        // descriptor and the folder "a" must be written before this call.
        runs.push_back(games.back()->start());
    }
    for (std::size_t i = 0; i < descriptors.size(); ++i) {
        SCOPED_TRACE(descriptors[i].first);
        const Game& game = *games[i];
        expectCleanExit(runs[i]->wait());
        // Folder "a" must have stayed empty: a copy for "a/b" would show up here as "a/b.json".
        EXPECT_EQ(supportEntriesBesideLogs(game), (std::set<std::string>{"a", "logs"}));
        // Looks one level higher as well: a copy for "../escaped" would land beside "Palvorin" as
        // "escaped.json", outside the folder checked above.
        EXPECT_EQ(listTree(game.home() / "Library/Application Support"),
                  (std::set<std::string>{"Palvorin", "Palvorin/a", "Palvorin/logs",
                                         "Palvorin/logs/StarHarvest.log"}));
        expectTollwickStartedWithDescriptor(game);
        expectTaskRecords(game);
        EXPECT_TRUE(hasRecord(game.logRecords(), "WARN",
                              "Descriptor not copied: no usable \"ApkPackageName\" in " +
                                  game.bundle().descriptor().string()));
        EXPECT_EQ(readFile(game.bundle().descriptor()), descriptors[i].second);
    }
}

TEST_F(LauncherStartup, ExistingCopyStaysUnchangedAndTollwickGetsTheBundlesDescriptor) {
    const Game game(gameRoot("game"));
    writeFile(game.copyOf(defaultPackage), "{\"ApkPackageName\": \"from an earlier version\"}");

    expectCleanExit(game.run());

    EXPECT_EQ(readFile(game.copyOf(defaultPackage)),
              "{\"ApkPackageName\": \"from an earlier version\"}");
    expectTollwickStartedWithDescriptor(game);
    expectTaskRecords(game);
}

TEST_F(LauncherStartup, PlainFileNamedLogsLeavesLoggingOffButTheRunGoesOn) {
    // Has to exist before the launcher starts, or an early connection would go uncounted and the
    // zero at the end would prove nothing.
    palvorin::test::Collector collector;
    const Game game(gameRoot("game"));
    writeFile(game.logFolder(), "not a folder\n");

    const RunResult result = game.run();

    expectCleanExit(result);
    const std::string entry =
        "Cannot set stderr to \"" + game.logFolder().string() + "\": error - ";
    const auto first = result.err.find(entry);
    // Must end the case when nothing is found: npos + 1 wraps round to 0, and the searches below
    // would start from the beginning.
    ASSERT_NE(first, std::string::npos) << result.err;
    EXPECT_EQ(result.err.find(entry, first + 1), std::string::npos) << "logged twice";
    EXPECT_EQ(result.err.find("Cannot set stderr to", first + 1), std::string::npos);
    // If the entry began at 0 and were 80 characters long, a line end at 80 would mean that
    // nothing follows "error - ".
    const auto lineEnd = result.err.find('\n', first);
    EXPECT_GT(lineEnd, first + entry.size()) << "the error's description is missing";

    EXPECT_EQ(readFile(game.logFolder()), "not a folder\n");
    EXPECT_EQ(supportEntriesBesideLogs(game),
              (std::set<std::string>{"logs", std::string(defaultPackage) + ".json"}));
    EXPECT_EQ(readFile(game.copyOf(defaultPackage)), defaultDescriptor);
    expectTollwickStartedWithDescriptor(game);
    // The records find no appender: log4cplus says so once for the whole run.
    for (const char* report :
         {"log4cplus:ERROR No appenders could be found for logger (brinwell).",
          "log4cplus:ERROR Please initialize the log4cplus system properly."}) {
        const auto at = result.err.find(report);
        EXPECT_NE(at, std::string::npos) << report << "\n" << result.err;
        EXPECT_EQ(result.err.find(report, at + 1), std::string::npos) << report;
    }
    // Logging was never configured, so nothing reaches the log service.
    EXPECT_EQ(collector.connectionCount(), 0u);
}

TEST_F(LauncherStartup, MissingWorkingFolderIsLoggedAsNotRunning) {
    const Game game(gameRoot("game"));
    fs::remove_all(tollwickWorkingFolder);

    expectCleanExit(game.run());

    const auto records = taskRecords(game.logRecords());
    const std::string command = commandFor(game.bundle().descriptor());
    ASSERT_EQ(records.size(), 2u) << ::testing::PrintToString(messagesOf(records));
    EXPECT_EQ(records[0].level, "INFO");
    EXPECT_EQ(records[0].message, "Prepared task: " + command);
    EXPECT_EQ(records[1].level, "ERROR");
    EXPECT_EQ(records[1].message, "Task NOT running with arguments: " + command);
    EXPECT_TRUE(game.tollwickCalls().empty());
    EXPECT_EQ(readFile(game.copyOf(defaultPackage)), defaultDescriptor);
    EXPECT_FALSE(fs::exists(tollwickWorkingFolder));
}

// Neither the log folder nor the support folder can be made: no logging and
// no copy, and Tollwick still starts.
TEST_F(LauncherStartup, PlainFileInPlaceOfTheSupportFolderOnlyCostsLoggingAndTheCopy) {
    const Game game(gameRoot("game"));
    writeFile(game.supportFolder(), "not a folder\n");

    const RunResult result = game.run();

    expectCleanExit(result);
    // The message names the log folder although the obstacle is its parent: no folder can be made
    // below a plain file.
    const std::string entry =
        "Cannot set stderr to \"" + game.logFolder().string() + "\": error - ";
    EXPECT_NE(result.err.find(entry), std::string::npos) << result.err;
    EXPECT_EQ(readFile(game.supportFolder()), "not a folder\n");
    expectTollwickStartedWithDescriptor(game);
}

// The outcome is the one look right after the start: a shell that is slow to
// get going is still running then, although Tollwick is missing and it fails.
TEST_F(LauncherStartup, MissingTollwickCountsAsRunningWhileTheShellRuns) {
    fs::remove(tollwickExecutable);
    const Game game(gameRoot("game"));
    const fs::path slowStart = scratch.path() / "slow-start.sh";
    // Bash reads the file named by BASH_ENV before it runs a non-interactive command. The pause
    // keeps the shell alive past the launcher's look; without it the outcome would depend on which
    // of the two is faster.
    writeFile(slowStart, "sleep 1\n");

    const RunResult result = game.run({{"BASH_ENV", slowStart.string()}});

    expectCleanExit(result);
    EXPECT_NE(result.err.find(tollwickExecutable.string() + ": No such file or directory"),
              std::string::npos)
        << result.err;
    EXPECT_TRUE(game.tollwickCalls().empty());
    expectTaskRecords(game);
}

TEST_F(LauncherStartup, EachRunAppendsToTheLogFile) {
    const Game game(gameRoot("game"));
    expectCleanExit(game.run());
    // Has to be read between the runs: afterwards these bytes must still begin the file, neither
    // cut off nor rewritten.
    const std::string firstRun = readFile(game.logFile());

    expectCleanExit(game.run());

    const std::string both = readFile(game.logFile());
    EXPECT_EQ(both.substr(0, firstRun.size()), firstRun);
    const auto records = taskRecords(game.logRecords());
    // Two task records for each of two runs. The bundle is the same, so the command is too, and
    // records 2 and 3 must repeat 0 and 1.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[2].message, records[0].message);
    EXPECT_EQ(records[3].message, records[1].message);
    EXPECT_EQ(game.tollwickCalls().size(), 2u);
}

// A log file a few bytes short of 1 MB: the run's records carry it past the
// limit, and it rolls over into ".1".
TEST_F(LauncherStartup, LogFileRollsOverPastOneMegabyte) {
    const Game game(gameRoot("game"));
    // This is 1048536 bytes, which leaves room for 40. One record needs more: level, date and time
    // alone take about 30 characters, and thread, logger and command follow.
    const std::string filler(1048576 - 40, 'x');
    writeFile(game.logFile(), filler);

    expectCleanExit(game.run());

    const fs::path backup = game.logFile().string() + ".1";
    ASSERT_TRUE(fs::exists(backup));
    const std::string rolled = readFile(backup);
    EXPECT_EQ(rolled.substr(0, filler.size()), filler);
    EXPECT_FALSE(fs::exists(game.logFile().string() + ".2"));
    ASSERT_TRUE(fs::exists(game.logFile()));
    EXPECT_LT(fs::file_size(game.logFile()), 1048576u);
    // Which record crosses the limit is left open, so one may stand in ".1" and the other in the
    // new file. Joining what follows the filler with the new file gives them in order of writing,
    // wherever the cut fell.
    const auto records =
        taskRecords(parseLogRecords(rolled.substr(filler.size()) + readFile(game.logFile())));
    const std::string command = commandFor(game.bundle().descriptor());
    EXPECT_EQ(messagesOf(records),
              (std::vector<std::string>{"Prepared task: " + command,
                                        "Task running with arguments: " + command}));
}

TEST_F(LauncherStartup, RollOverKeepsAtMostFiveBackups) {
    const Game game(gameRoot("game"));
    writeFile(game.logFile(), std::string(1048576 + 10, 'x'));
    for (int i = 1; i <= 5; ++i)
        writeFile(game.logFile().string() + "." + std::to_string(i),
                  "backup " + std::to_string(i) + "\n");

    expectCleanExit(game.run());

    // Each backup moves up by one: "backup 1" is now in ".2" and "backup 4" in ".5". The old
    // "backup 5" is dropped instead of becoming ".6".
    for (int i = 2; i <= 5; ++i)
        EXPECT_EQ(readFile(game.logFile().string() + "." + std::to_string(i)),
                  "backup " + std::to_string(i - 1) + "\n");
    EXPECT_FALSE(fs::exists(game.logFile().string() + ".6"));
    // Compares just the filler, because ".1" may also hold records of this run behind it.
    EXPECT_EQ(readFile(game.logFile().string() + ".1").substr(0, 1048576 + 10),
              std::string(1048576 + 10, 'x'));
}

// Characters that the shell would act on reach Tollwick as they are; the
// command in the log escapes the ones that keep a meaning between double
// quotes.
TEST_F(LauncherStartup, DescriptorPathReachesTollwickUnchanged) {
    // The first folder has the double quote, dollar sign, backquote and backslash, which keep a
    // meaning between double quotes. The second has a line break and commands that would run if
    // the path reached the shell unquoted. The third goes beyond ASCII.
    const std::vector<std::string> folders = {
        "Games/with blanks \"double\" 'single' $HOME ${PATH} `false` back\\slash \\$ \\\\",
        "Games/line\nend\tand tab; rm -rf x && echo $(false) | cat > y",
        "Games/Ünïcödé ゲーム",
    };
    std::vector<std::unique_ptr<Game>> games;
    std::vector<std::unique_ptr<ChildProcess>> runs;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        GameOptions options;
        options.bundleFolder = folders[i];
        games.push_back(std::make_unique<Game>(gameRoot("game" + std::to_string(i)), options));
        runs.push_back(games.back()->start());
    }
    for (std::size_t i = 0; i < folders.size(); ++i) {
        SCOPED_TRACE(folders[i]);
        expectCleanExit(runs[i]->wait());
        expectTollwickStartedWithDescriptor(*games[i]);
        expectTaskRecords(*games[i]);
        EXPECT_EQ(readFile(games[i]->copyOf(defaultPackage)), defaultDescriptor);
    }
    const auto records = games[0]->logRecords();
    ASSERT_FALSE(records.empty());
    // Raw strings, so they read as the log does. A backslash before a dollar sign in the path
    // becomes three backslashes and the dollar sign, and two backslashes become four. Single
    // quotes stay bare, as they mean nothing between double quotes.
    for (const char* escaped : {R"(\"double\")", R"(\$HOME)", R"(\${PATH})", R"(\`false\`)",
                                R"(back\\slash)", R"(\\\$ \\\\)", "'single'"})
        EXPECT_NE(records[0].message.find(escaped), std::string::npos) << escaped;
}

} // namespace
} // namespace palvorin::e2e
