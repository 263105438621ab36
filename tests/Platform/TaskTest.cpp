/*
 * Launches real child processes and checks what they inherit, how failures to start are reported
 * and when the end is announced. Most tests go through a shell wrapper whose termination handler
 * fulfils a promise, so a test launches, waits for the future and then reads what the child wrote
 * into a temporary folder. Launch errors come back as an optional value, where empty means
 * success. The handler must be in place before the launch.
 */
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <future>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "Platform/Task.h"
#include "SignalMask.h"
#include "TempFolder.h"

namespace {

using namespace std::chrono_literals;

// A shell task whose end the test can await.
struct WatchedShell {
    // The handler captures this, so the object must stay where it is until the child has ended. It
    // may run once only, because setting the promise a second time would throw.
    explicit WatchedShell(const std::string& command, const std::string& folder = "") {
        task->setLaunchPath("/bin/bash");
        task->setArguments({"-c", command});
        task->setCurrentDirectoryPath(folder);
        task->setTerminationHandler(
            [this](platform::Task& ended) { endedPid.set_value(ended.processIdentifier()); });
    }

    // The limit keeps a lost handler from hanging the test run. It gives false when time runs out.
    bool awaitEnd() { return ended.wait_for(30s) == std::future_status::ready; }

    std::shared_ptr<platform::Task> task = platform::Task::create();
    std::promise<pid_t> endedPid;
    // Declared after the promise, because members are initialised in that order and this one takes
    // its future from it. Being shared, it can be read more than once.
    std::shared_future<pid_t> ended = endedPid.get_future().share();
};

TEST(Task, ReportsAMissingWorkingFolder) {
    TempFolder temp;
    WatchedShell shell("exit 0", temp / "missing");

    const auto error = shell.task->launch();

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code(), ENOENT);
    // The error names the folder and not the shell, although the shell is what was to be launched.
    EXPECT_EQ(error->path(), temp / "missing");
    EXPECT_FALSE(shell.task->isRunning());
    EXPECT_EQ(shell.task->processIdentifier(), 0);
}

TEST(Task, ReportsAMissingProgram) {
    const auto task = platform::Task::create();
    task->setLaunchPath("/no/such/program");
    const auto error = task->launch();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->path(), "/no/such/program");
    EXPECT_FALSE(task->isRunning());
}

TEST(Task, RunsInTheFolderWithTheArgumentsAndEnvironment) {
    TempFolder temp;
    setenv("PALVORIN_TASK_TEST", "inherited value", 1);
    // With -c and no further arguments, bash reports its own argv[0] as $0, so the output shows
    // that the launch path is passed as the first argument. The space in the variable's value must
    // survive too.
    WatchedShell shell(R"(printf '%s|%s|%s' "$PWD" "$0" "$PALVORIN_TASK_TEST" > out)", temp.path());

    ASSERT_FALSE(shell.task->launch().has_value());
    ASSERT_TRUE(shell.awaitEnd());

    EXPECT_EQ(TempFolder::read(temp / "out"), temp.path() + "|/bin/bash|inherited value");
    unsetenv("PALVORIN_TASK_TEST");
}

TEST(Task, StartsWithTheEnvironmentGivenInstead) {
    TempFolder temp;
    setenv("PALVORIN_TASK_TEST", "inherited value", 1);
    // The form with "-unset" prints that word only if the variable does not exist, which tells a
    // missing variable from an empty one. The given list thus replaces the inherited environment
    // and is not merged into it.
    WatchedShell shell(R"(printf '%s|%s' "$ONLY" "${PALVORIN_TASK_TEST-unset}" > out)",
                       temp.path());
    shell.task->setEnvironment({"ONLY=given value"});

    ASSERT_FALSE(shell.task->launch().has_value());
    ASSERT_TRUE(shell.awaitEnd());

    EXPECT_EQ(TempFolder::read(temp / "out"), "given value|unset");
    unsetenv("PALVORIN_TASK_TEST");
}

// The parent ignores SIGPIPE and SIGTERM and blocks SIGUSR1 on the launching
// thread; the child has none of that.
TEST(Task, ChildStartsWithDefaultSignalsAndNoneBlocked) {
    TempFolder temp;
    // The exec puts sed in the shell's place, so /proc/self/status describes the launched process
    // itself and no grandchild. Blocked signals come on the first line and ignored ones on the
    // second.
    WatchedShell shell(R"(exec sed -n 's/^Sig\(Blk\|Ign\):\s*//p' /proc/self/status > out)",
                       temp.path());
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction savedPipe {};
    struct sigaction savedTerm {};
    sigaction(SIGPIPE, &ignore, &savedPipe);
    sigaction(SIGTERM, &ignore, &savedTerm);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigset_t savedMask;
    pthread_sigmask(SIG_BLOCK, &blocked, &savedMask);

    const auto error = shell.task->launch();

    // Restore the mask and the handlers before the first assertion, since a failing ASSERT leaves
    // the test and would pass the changed settings on to later ones.
    pthread_sigmask(SIG_SETMASK, &savedMask, nullptr);
    sigaction(SIGTERM, &savedTerm, nullptr);
    sigaction(SIGPIPE, &savedPipe, nullptr);
    ASSERT_FALSE(error.has_value());
    ASSERT_TRUE(shell.awaitEnd());
    const std::string masks = TempFolder::read(temp / "out");
    // Two lines of 16 hex digits and a newline make 34 characters, so the second mask starts at
    // 17.
    ASSERT_EQ(masks.size(), 34u) << masks;
    EXPECT_EQ(masks.substr(0, 17), "0000000000000000\n");
    EXPECT_EQ(withoutGlibcSignals(masks.substr(17, 16)), 0u) << masks;
}

TEST(Task, PassesOnlyTheStandardStreams) {
    TempFolder temp;
    // Opened without O_CLOEXEC on purpose: the descriptor would survive a plain exec, so finding
    // it closed in the child is the task's doing.
    const int extra = open((temp / "extra").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(extra, 0);
    // Redirecting to a descriptor that is not open fails in the shell, which is how the probe
    // tells whether the extra one came through.
    const std::string probe = "{ if { true >&" + std::to_string(extra) +
                              "; } 2>/dev/null; then echo open; else echo closed; fi; "
                              "if { true >&2; } 2>/dev/null; then echo open; fi; } > out";
    WatchedShell shell(probe, temp.path());

    ASSERT_FALSE(shell.task->launch().has_value());
    ASSERT_TRUE(shell.awaitEnd());
    close(extra);

    EXPECT_EQ(TempFolder::read(temp / "out"), "closed\nopen\n");
}

TEST(Task, IsRunningUntilTheChildEndsThenCallsTheHandler) {
    // With exec the process id belongs to sleep itself, so the signal below ends it directly and
    // not just a shell around it.
    WatchedShell shell("exec sleep 60");

    ASSERT_FALSE(shell.task->launch().has_value());
    EXPECT_TRUE(shell.task->isRunning());
    // Asked twice because the question must not change the answer.
    EXPECT_TRUE(shell.task->isRunning());
    EXPECT_EQ(shell.ended.wait_for(200ms), std::future_status::timeout);

    ASSERT_EQ(kill(shell.task->processIdentifier(), SIGTERM), 0);
    ASSERT_TRUE(shell.awaitEnd());
    // The process id stays readable after the child has ended.
    EXPECT_EQ(shell.ended.get(), shell.task->processIdentifier());
    EXPECT_FALSE(shell.task->isRunning());
}

TEST(Task, ChildThatEndedIsNotRunningEvenBeforeTheHandler) {
    WatchedShell shell("exit 3");
    ASSERT_FALSE(shell.task->launch().has_value());
    ASSERT_TRUE(shell.awaitEnd());
    // The future becomes ready inside the handler, so the task must already count as ended while
    // the handler runs.
    EXPECT_FALSE(shell.task->isRunning());
}

TEST(Task, LaunchesOnce) {
    WatchedShell shell("exit 0");
    ASSERT_FALSE(shell.task->launch().has_value());
    // The answer is the same whether or not the first child has ended by now, so no wait is needed
    // before this call.
    const auto second = shell.task->launch();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->code(), EALREADY);
    ASSERT_TRUE(shell.awaitEnd());
}

// A program that starts a long child and returns at once must end at once;
// the child runs on.
TEST(Task, ParentExitsWhileTheChildRunsOn) {
    TempFolder temp;
    const std::string pidFile = temp / "pid";
    const auto start = std::chrono::steady_clock::now();

    // The shell's status is 0 only if the helper launched its child and saw it running. The path
    // is quoted for the shell.
    const int status =
        std::system((std::string(TASK_ORPHAN_HELPER) + " '" + pidFile + "'").c_str());

    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(status, 0);
    const pid_t child = static_cast<pid_t>(std::stol(TempFolder::read(pidFile)));
    // Signal 0 delivers nothing and only tests that the process exists. The child sleeps for 60
    // seconds, so a parent that waited for it would also overrun the 20-second bound.
    EXPECT_EQ(kill(child, 0), 0) << "the child should outlive its parent";
    kill(child, SIGKILL);
    EXPECT_LT(elapsed, 20s) << "the parent waited for its child";
}

} // namespace
