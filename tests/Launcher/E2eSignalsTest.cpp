// A launcher run meets signals and odd standard streams: termination signals
// during the sleep, a second one during the final post, a standard error
// whose reader is gone, descriptors 0 to 2 closed at the start; and what
// Tollwick inherits. Each case runs in a sandbox of its own.

#include "Collector.h"
#include "E2eCase.h"
#include "E2eExpect.h"
#include "E2eFiles.h"
#include "E2eGame.h"
#include "SignalMask.h"

#include <algorithm>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace palvorin::e2e {
namespace {

using palvorin::test::Collector;
using palvorin::test::Response;

class LauncherSignals : public LauncherCase {};

// Tollwick's record appears after the launcher has set up its signals and
// before its sleep ends: from then on a signal meets the sleep.
bool awaitTollwickCall(const Game& game) {
    for (int i = 0; i < 3000 && game.tollwickCalls().empty(); ++i)
        std::this_thread::sleep_for(10ms);
    return !game.tollwickCalls().empty();
}

std::vector<std::string> postedMessages(const Collector& collector) {
    std::vector<std::string> messages;
    for (const auto& request : collector.requests())
        for (const auto& line : parseJsonLines(request.body))
            messages.push_back(line["message"]);
    return messages;
}

class LauncherTerminationSignal : public LauncherSignals,
                                  public ::testing::WithParamInterface<int> {};

TEST_P(LauncherTerminationSignal, EndsTheSleepAndTheExitPostsTheQueue) {
    Collector collector;
    const Game game(gameRoot());
    const auto launcher = game.start();
    ASSERT_TRUE(awaitTollwickCall(game));

    launcher->signal(GetParam());
    const RunResult result = launcher->wait();

    EXPECT_TRUE(result.exited) << "ended by signal " << result.exitCode;
    EXPECT_EQ(result.exitCode, 128 + GetParam()) << result.err;
    ASSERT_TRUE(collector.waitForRequests(1, 5s)) << result.err;
    EXPECT_EQ(postedMessages(collector), messagesOf(game.logRecords()));
    expectTaskRecords(game);
}

INSTANTIATE_TEST_SUITE_P(Signal, LauncherTerminationSignal,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST_F(LauncherSignals, SigtermInheritedAsIgnoredStaysIgnored) {
    const Game game(gameRoot());
    StartOptions options;
    options.ignoredSignals = {SIGTERM};
    const auto launcher = game.start({}, options);
    ASSERT_TRUE(awaitTollwickCall(game));

    launcher->signal(SIGTERM);

    expectCleanExit(launcher->wait());
}

// The collector takes the final post and never answers: a second signal
// ends the process at once instead of waiting for the answer.
TEST_F(LauncherSignals, SecondSignalDuringTheFinalPostEndsTheProcess) {
    Collector collector;
    collector.setDefault(Response::silent());
    const Game game(gameRoot());
    const auto launcher = game.start();
    ASSERT_TRUE(awaitTollwickCall(game));

    launcher->signal(SIGTERM);
    ASSERT_TRUE(collector.waitForRequests(1, 30s));
    launcher->signal(SIGINT);
    const RunResult result = launcher->wait();

    EXPECT_FALSE(result.exited) << "exit status " << result.exitCode;
    EXPECT_EQ(result.exitCode, SIGINT);
}

// With the collector down, log4cplus reports the failed post on standard
// error, whose reader is gone.
TEST_F(LauncherSignals, BrokenStandardErrorDoesNotEndTheRun) {
    const Game game(gameRoot());
    StartOptions options;
    options.stderrBrokenPipe = true;

    expectCleanExit(game.start({}, options)->wait());
    expectTaskRecords(game);
}

TEST_F(LauncherSignals, ClosedStandardStreamsAreNotTakenByTheLogFile) {
    Collector collector;
    const Game game(gameRoot());
    StartOptions options;
    options.closeStandardStreams = true;

    expectCleanExit(game.start({}, options)->wait());

    expectTaskRecords(game);
    const auto calls = game.tollwickCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].standardStreams,
              (std::vector<std::string>{"/dev/null", "/dev/null", "/dev/null"}));
}

// Whatever the launcher ignores or blocks, and whatever settings it reads,
// Tollwick starts clean and keeps the rest of the environment.
TEST_F(LauncherSignals, TollwickStartsWithDefaultSignalsAndWithoutTheSettings) {
    const Game game(gameRoot());
    StartOptions options;
    options.ignoredSignals = {SIGTERM, SIGHUP};
    options.blockedSignals = {SIGUSR1};

    expectCleanExit(game.start({}, options)->wait());

    const auto calls = game.tollwickCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].blockedSignals, "0000000000000000");
    EXPECT_EQ(withoutGlibcSignals(calls[0].ignoredSignals), 0u) << calls[0].ignoredSignals;
    const auto& names = calls[0].environmentNames;
    for (const char* name : {"PALVORIN_LOG_SERVER", "PALVORIN_LOG_TOKEN"})
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 0) << name;
    for (const char* name : {"HOME", "PATH", "TZ", "TOLLWICK_RECORD_DIR"})
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
}

} // namespace
} // namespace palvorin::e2e
