#pragma once

// One user with one game: a home folder, a game bundle whose executable is
// the built launcher, and the folder where the stand-in Tollwick records its
// calls. Runs the bundle's executable as opening its icon would: no
// arguments, an environment of our choosing.

#include "E2eBundle.h"
#include "E2eProcess.h"
#include "E2eRecords.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace palvorin::e2e {

namespace fs = std::filesystem;

// A customer token made up for the tests.
inline constexpr const char* testToken = "5d0c2a7e-91b4-4f3e-8a6d-0c7b19e4f2a8";
inline constexpr const char* defaultPackage = "com.example.starharvest";
inline constexpr const char* defaultDescriptor =
    "{\n  \"ApkPackageName\": \"com.example.starharvest\",\n  \"Title\": \"Star Harvest\"\n}\n";

struct GameOptions {
    std::string bundleFolder = "Games"; // below the game's root; may hold any character
    std::string bundleName = "Star Harvest";
    std::string executable = "StarHarvest";
};

class Game {
public:
    // Lays out everything below root: the home folder and a bundle with an
    // Info.plist (executable, version "1.2.3") and the default descriptor.
    explicit Game(const fs::path& root, const GameOptions& options = {});

    const GameBundle& bundle() const { return gameBundle; }
    const fs::path& home() const { return homeFolder; }
    fs::path supportFolder() const { return homeFolder / "Library/Application Support/Palvorin"; }
    fs::path logFolder() const { return supportFolder() / "logs"; }
    fs::path logFile() const { return logFolder() / (executableName + ".log"); }
    fs::path copyOf(const std::string& package) const {
        return supportFolder() / (package + ".json");
    }
    const fs::path& recordFolder() const { return records; }

    // HOME, PATH, TZ=UTC, the log service at 127.0.0.1 with the test token,
    // the stand-in Tollwick's record folder, and any sanitizer options.
    Environment environment() const;

    // Opening the icon passes no arguments; a test may pass some in options.
    std::unique_ptr<ChildProcess> start(const Environment& overrides = {},
                                        const StartOptions& options = {}) const;
    RunResult run(const Environment& overrides = {}, const StartOptions& options = {}) const;

    std::vector<TollwickCall> tollwickCalls() const { return readTollwickCalls(records); }
    // The log file's records; none when there is no log file.
    std::vector<LogRecord> logRecords() const;

private:
    fs::path root;
    fs::path homeFolder;
    fs::path records;
    std::string executableName;
    GameBundle gameBundle;
    mutable int runs = 0;
};

// The path of the built launcher.
fs::path launcherPath();
// The recording stand-in for Tollwick.
fs::path tollwickStandIn();
// The customer token this build was configured with.
std::string buildLogToken();

} // namespace palvorin::e2e
