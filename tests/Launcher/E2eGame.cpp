/*
 * Sets up one player's files under a single root and launches the bundled executable against them.
 * The constructor leaves a complete bundle that tests may then rewrite; each start builds a fresh
 * environment, applies the caller's overrides and hands both to a child process, and the log is
 * read back from the home folder.
 */
#include "E2eGame.h"

#include "E2eFiles.h"

#include <cstdlib>

namespace palvorin::e2e {

fs::path launcherPath() {
    return LAUNCHER_PATH;
}
fs::path tollwickStandIn() {
    return TOLLWICK_STAND_IN;
}
std::string buildLogToken() {
    return BUILD_LOG_TOKEN;
}

Game::Game(const fs::path& root, const GameOptions& options)
    : root(root), homeFolder(root / "home"), records(root / "tollwick-calls"),
      executableName(options.executable),
      gameBundle(root / options.bundleFolder, options.bundleName, options.executable,
                 launcherPath()) {
    fs::create_directories(homeFolder);
    gameBundle.writeInfo(
        {{"CFBundleExecutable", options.executable}, {"CFBundleShortVersionString", "1.2.3"}});
    gameBundle.writeDescriptor(defaultDescriptor);
}

Environment Game::environment() const {
    Environment environment{
        {"HOME", homeFolder.string()},
        {"PATH", "/usr/local/bin:/usr/bin:/bin"},
        {"TZ", "UTC"},
        {"PALVORIN_LOG_SERVER", "127.0.0.1"},
        {"PALVORIN_LOG_TOKEN", testToken},
        {"TOLLWICK_RECORD_DIR", records.string()},
    };
    // Sanitizer options come from the test process itself, and only those that are set; the other
    // values are fixed here.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"})
        if (const char* value = std::getenv(name))
            environment[name] = value;
    return environment;
}

std::unique_ptr<ChildProcess> Game::start(const Environment& overrides,
                                          const StartOptions& options) const {
    Environment environment = this->environment();
    // Overrides win by name. They can add or replace a variable but not remove one: an empty value
    // still leaves it set.
    for (const auto& [name, value] : overrides)
        environment[name] = value;
    // The counter rises before use, so successive starts get run-1, run-2 and so on.
    return std::make_unique<ChildProcess>(gameBundle.executable(), environment,
                                          root / ("run-" + std::to_string(++runs)), options);
}

RunResult Game::run(const Environment& overrides, const StartOptions& options) const {
    return start(overrides, options)->wait();
}

std::vector<LogRecord> Game::logRecords() const {
    // readFile throws on a missing file, so a run without a log is answered here.
    if (!fs::exists(logFile()))
        return {};
    return parseLogRecords(readFile(logFile()));
}

} // namespace palvorin::e2e
