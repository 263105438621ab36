// A launcher run and the log service: the loopback collector on port 80
// stands in for the service, PALVORIN_LOG_SERVER and PALVORIN_LOG_TOKEN point
// the launcher at it. Each case runs in a sandbox of its own.

#include "Collector.h"
#include "E2eCase.h"
#include "E2eExpect.h"
#include "E2eFiles.h"
#include "E2eGame.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace palvorin::e2e {
namespace {

using palvorin::test::Collector;
using palvorin::test::SilentHost;

// The machine id that the sandbox gets, and the hardware id it gives.
constexpr const char* machineId = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
constexpr const char* machineHardwareId = "0F1E2D3C4B5A69788796A5B4C3D2E1F0";

const std::vector<std::string> lineKeys = {
    "emulatorId", "installationId", "process",    "version",  "timestamp",
    "level",      "threadName",     "loggerName", "platform", "message"};

class LauncherLogService : public LauncherCase {
protected:
    void SetUp() override {
        LauncherCase::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        // The sandbox's root is a throw-away overlay: the host's id is safe.
        writeFile("/etc/machine-id", std::string(machineId) + "\n");
    }
};

std::string requestHead(const std::string& server, std::size_t bodyLength) {
    return "POST /bulk/" + std::string(testToken) +
           "/tag/palvorin HTTP/1.1\r\n"
           "Host: " +
           server +
           "\r\n"
           "User-Agent: log4cplus\r\n"
           "Content-type: text/plain\r\n"
           "Content-Length: " +
           std::to_string(bodyLength) + "\r\n\r\n";
}

std::vector<std::string> keysOf(const nlohmann::ordered_json& line) {
    std::vector<std::string> keys;
    for (const auto& item : line.items())
        keys.push_back(item.key());
    return keys;
}

// The log file's "YYYY-MM-DD hh:mm:ss.mmm" in local time, written as the
// service's UTC form; the runs use TZ=UTC, so the two name the same instant.
std::string serviceTimestamp(std::string fileTime) {
    fileTime[10] = 'T';
    return fileTime + "Z";
}

// Each line stands for the log file's record at the same place.
void expectLinesMatchRecords(const std::vector<nlohmann::ordered_json>& lines,
                             const std::vector<LogRecord>& records) {
    ASSERT_FALSE(records.empty());
    ASSERT_EQ(lines.size(), records.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        EXPECT_EQ(keysOf(lines[i]), lineKeys);
        EXPECT_EQ(lines[i]["timestamp"], serviceTimestamp(records[i].time));
        EXPECT_EQ(lines[i]["level"], records[i].level);
        EXPECT_EQ(lines[i]["threadName"], records[i].thread);
        EXPECT_EQ(lines[i]["loggerName"], "brinwell");
        EXPECT_EQ(lines[i]["platform"], "Mac");
        EXPECT_EQ(lines[i]["message"], records[i].message);
    }
}

class LauncherLogServiceHost : public LauncherLogService,
                               public ::testing::WithParamInterface<std::string> {};

TEST_P(LauncherLogServiceHost, RecordsArriveInOneRequestAtExit) {
    Collector collector;
    const Game game(gameRoot("game"));
    const auto launcher = game.start({{"PALVORIN_LOG_SERVER", GetParam()}});

    // Well into the five seconds, the records are logged but not yet posted.
    std::this_thread::sleep_for(3500ms);
    EXPECT_TRUE(launcher->running());
    EXPECT_EQ(collector.connectionCount(), 0u);

    const RunResult result = launcher->wait();
    expectCleanExit(result);
    ASSERT_TRUE(collector.waitForRequests(1, 2s)) << result.err;
    std::this_thread::sleep_for(200ms);
    ASSERT_EQ(collector.requestCount(), 1u);
    EXPECT_EQ(collector.connectionCount(), 1u);

    const auto request = collector.requests()[0];
    EXPECT_EQ(request.raw, requestHead(GetParam(), request.body.size()) + request.body);
    const auto lines = parseJsonLines(request.body);
    expectLinesMatchRecords(lines, game.logRecords());
    for (const auto& line : lines) {
        EXPECT_EQ(line["emulatorId"], machineHardwareId);
        EXPECT_EQ(line["installationId"], "UNDEFINED");
        EXPECT_EQ(line["process"], "StarHarvest");
        EXPECT_EQ(line["version"], "1.2.3.0");
    }
    const auto task = taskRecords(game.logRecords());
    ASSERT_EQ(task.size(), 2u);
    expectTaskRecords(game);
    expectTokenHidden(game, result);
}

INSTANTIATE_TEST_SUITE_P(Server, LauncherLogServiceHost,
                         ::testing::Values("127.0.0.1", "localhost"),
                         [](const auto& info) { return info.index == 0 ? "Address" : "Name"; });

// The line escapes the quotes, backslashes and line ends of a descriptor
// path; parsed, it gives the log file's message back. No machine id can be
// read here, and there is no hwid.dat: the hardware id is empty.
TEST_F(LauncherLogService, LinesCarryMessagesWithQuotesAndLineEnds) {
    fs::remove("/etc/machine-id");
    fs::remove("/var/lib/dbus/machine-id");
    Collector collector;
    GameOptions options;
    options.bundleFolder = "Games/\"quoted\" back\\slash\nnext line\ttab";
    const Game game(gameRoot("game"), options);

    const RunResult result = game.run();

    expectCleanExit(result);
    ASSERT_TRUE(collector.waitForRequests(1, 2s)) << result.err;
    const auto lines = parseJsonLines(collector.requests()[0].body);
    expectLinesMatchRecords(lines, game.logRecords());
    expectTaskRecords(game);
    for (const auto& line : lines)
        EXPECT_EQ(line["emulatorId"], "");
}

// What a row of the identity table puts in place before the run.
struct IdentityFile {
    enum Kind { Absent, Text, Folder } kind = Absent;
    std::string text;

    void create(const fs::path& path) const {
        if (kind == Text)
            writeFile(path, text);
        else if (kind == Folder)
            fs::create_directories(path);
    }
};

IdentityFile absent() {
    return {};
}
IdentityFile text(std::string contents) {
    return {IdentityFile::Text, std::move(contents)};
}
IdentityFile folder() {
    return {IdentityFile::Folder, {}};
}

struct IdentityRow {
    std::string name;
    std::optional<std::string> shortVersion; // none: the key is absent
    PlistFormat format;
    IdentityFile installId;
    IdentityFile hardwareId;
    std::string expectedVersion;
    std::string expectedInstallationId;
    std::string expectedEmulatorId;
    bool executableKey = true; // false: no CFBundleExecutable
};

// The identity values on the service's lines, for many bundles at once: each
// row is its own user and bundle, and its executable name tells its lines
// apart at the shared collector.
TEST_F(LauncherLogService, IdentityValuesFollowTheBundleAndTheIdentityFiles) {
    const std::string invalidUtf8 = "id-\xff\xfe-\xc3";
    const std::vector<IdentityRow> rows = {
        {"three part version", "1.2.3", PlistFormat::Xml, absent(), absent(), "1.2.3.0",
         "UNDEFINED", machineHardwareId},
        {"one part version", "2", PlistFormat::Binary, absent(), absent(), "2.0", "UNDEFINED",
         machineHardwareId},
        {"four part version", "1.2.3.4", PlistFormat::Xml, absent(), absent(), "1.2.3.4.0",
         "UNDEFINED", machineHardwareId},
        {"no version", std::nullopt, PlistFormat::Binary, absent(), absent(), "0.0.0.0",
         "UNDEFINED", machineHardwareId},
        {"empty version", "", PlistFormat::Xml, absent(), absent(), "0.0.0.0", "UNDEFINED",
         machineHardwareId},
        {"placeholder version", "VERSION", PlistFormat::Xml, absent(), absent(), "0.0.0.0",
         "UNDEFINED", machineHardwareId},
        {"placeholder inside", "1.0-VERSION-beta", PlistFormat::Binary, absent(), absent(),
         "0.0.0.0", "UNDEFINED", machineHardwareId},
        {"lower-case word", "version 3", PlistFormat::Xml, absent(), absent(), "version 3.0",
         "UNDEFINED", machineHardwareId},
        {"installation id", "1.2.3", PlistFormat::Xml, text("inst-42"), absent(), "1.2.3.0",
         "inst-42", machineHardwareId},
        {"empty installation id", "1.2.3", PlistFormat::Xml, text(""), absent(), "1.2.3.0", "",
         machineHardwareId},
        {"installation id with line end", "1.2.3", PlistFormat::Xml, text(" inst 42\n"), absent(),
         "1.2.3.0", " inst 42\n", machineHardwareId},
        {"installation id not UTF-8", "1.2.3", PlistFormat::Xml, text(invalidUtf8), absent(),
         "1.2.3.0", "", machineHardwareId},
        {"installation id folder", "1.2.3", PlistFormat::Xml, folder(), absent(), "1.2.3.0", "",
         machineHardwareId},
        {"hardware id", "1.2.3", PlistFormat::Xml, absent(), text("hw-1234-abcd\n"), "1.2.3.0",
         "UNDEFINED", "hw-1234-abcd\n"},
        {"empty hardware id", "1.2.3", PlistFormat::Xml, absent(), text(""), "1.2.3.0", "UNDEFINED",
         ""},
        {"hardware id not UTF-8", "1.2.3", PlistFormat::Xml, absent(), text(invalidUtf8), "1.2.3.0",
         "UNDEFINED", ""},
        {"hardware id folder", "1.2.3", PlistFormat::Xml, absent(), folder(), "1.2.3.0",
         "UNDEFINED", ""},
        {"both files", "1.2.3", PlistFormat::Binary, text("Ünïcode ïd"), text("HW"), "1.2.3.0",
         "Ünïcode ïd", "HW"},
        // The only row whose lines carry an empty process value.
        {"no executable name", "1.2.3", PlistFormat::Xml, absent(), absent(), "1.2.3.0",
         "UNDEFINED", machineHardwareId, false},
    };

    Collector collector;
    std::vector<std::unique_ptr<Game>> games;
    std::vector<std::unique_ptr<ChildProcess>> runs;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        GameOptions options;
        options.executable = "Game" + std::to_string(i);
        games.push_back(std::make_unique<Game>(gameRoot(options.executable), options));
        const Game& game = *games.back();
        InfoKeys keys;
        if (rows[i].executableKey)
            keys["CFBundleExecutable"] = options.executable;
        if (rows[i].shortVersion)
            keys["CFBundleShortVersionString"] = *rows[i].shortVersion;
        game.bundle().writeInfo(keys, rows[i].format);
        rows[i].installId.create(game.supportFolder() / "installid.dat");
        rows[i].hardwareId.create(game.supportFolder() / "hwid.dat");
        runs.push_back(game.start());
    }
    for (auto& run : runs)
        expectCleanExit(run->wait());
    ASSERT_TRUE(collector.waitForRequests(rows.size(), 5s)) << collector.requestCount();

    auto byProcess = linesByProcess(collector);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        const std::string executable = "Game" + std::to_string(i);
        const auto& lines = byProcess[rows[i].executableKey ? executable : ""];
        // Named after CFBundleExecutable, else after the executable's file name.
        EXPECT_EQ(listTree(games[i]->logFolder()), std::set<std::string>{executable + ".log"});
        expectLinesMatchRecords(lines, games[i]->logRecords());
        for (const auto& line : lines) {
            EXPECT_EQ(line["version"], rows[i].expectedVersion);
            EXPECT_EQ(line["installationId"], rows[i].expectedInstallationId);
            EXPECT_EQ(line["emulatorId"], rows[i].expectedEmulatorId);
        }
    }
}

// Whatever the service does, the run ends with 0, its records in the log
// file, soon after the five seconds: the connect gives up after 3 s.
TEST_F(LauncherLogService, RefusingServiceDoesNotHoldUpTheExit) {
    const Game game(gameRoot("game"));

    const RunResult result = game.run();

    expectCleanExit(result);
    EXPECT_LT(result.wall, 10s);
    EXPECT_NE(result.err.find("LogglyAppender::append()- Cannot connect to server"),
              std::string::npos)
        << result.err;
    expectTaskRecords(game);
    expectTollwickStartedWithDescriptor(game);
    expectTokenHidden(game, result);
}

TEST_F(LauncherLogService, SilentServiceDoesNotHoldUpTheExit) {
    SilentHost silent;
    const Game game(gameRoot("game"));

    const RunResult result = game.run();

    expectCleanExit(result);
    EXPECT_LT(result.wall, 10s);
    // A connect that never completes is reported, whether at the connect or
    // at the first write.
    EXPECT_NE(result.err.find("log4cplus:ERROR LogglyAppender::"), std::string::npos) << result.err;
    expectTaskRecords(game);
    expectTollwickStartedWithDescriptor(game);
    expectTokenHidden(game, result);
}

} // namespace
} // namespace palvorin::e2e
