/*
 * Checks the timing, shutdown and failure behaviour of a thread that calls a client back
 * periodically. The client records the start and end of a callback around a body supplied by the
 * test, so a test can make callbacks slow, blocked or throwing. Tests start the thread through a
 * helper, wait on the recorded callbacks and terminate it, after which the records no longer
 * change. Diagnostics are checked by capturing the output streams.
 */
#include "RemoteLog/FlusherThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <log4cplus/helpers/loglog.h>
#include <log4cplus/helpers/pointer.h>

#include "DiagnosticCapture.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using log4cplus::helpers::FlusherThread;
using log4cplus::helpers::SharedObjectPtr;

// Records when each callback started and ended; the body is the test's.
class Client : public log4cplus::helpers::IFlusherThreadClient {
public:
    explicit Client(std::function<void()> body = [] {}) : body(std::move(body)) {}

    // Counts callbacks that have started, including one still running or one that threw.
    std::size_t count() const {
        std::lock_guard lock(mutex);
        return starts.size();
    }

    // Counts callbacks that have ended, so one whose body throws never satisfies this wait.
    bool waitForCallbacks(std::size_t n, std::chrono::milliseconds timeout) const {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return ends.size() >= n; });
    }

    // Public for tests that read them directly. Without the lock this is sound only after
    // terminate() has returned.
    std::vector<Clock::time_point> starts, ends;

protected:
    void ftcFlush() override {
        {
            std::lock_guard lock(mutex);
            starts.push_back(Clock::now());
        }
        // Runs without the lock, so that count() and the waiting function still work while a body
        // is blocked. If it throws, the start stays recorded without an end.
        body();
        std::lock_guard lock(mutex);
        ends.push_back(Clock::now());
        changed.notify_all();
    }

private:
    std::function<void()> body;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
};

// The thread calls back into the client, so the client must outlive it. The tests declare the
// client first and terminate the thread before leaving.
SharedObjectPtr<FlusherThread> startFlusher(Client& client, unsigned long millis) {
    SharedObjectPtr<FlusherThread> flusher(new FlusherThread(client, millis));
    flusher->start();
    return flusher;
}

// Long enough that no callback can come during a test.
constexpr unsigned long kNever = 60'000;

TEST(FlusherThreadTest, FirstCallbackOnePeriodAfterStartEachNextOnePeriodAfterTheLastEnded) {
    constexpr auto period = 40ms;
    Client client([] { std::this_thread::sleep_for(30ms); });
    const auto started = Clock::now();
    auto flusher = startFlusher(client, period.count());
    ASSERT_TRUE(client.waitForCallbacks(3, 10s));
    flusher->terminate();

    EXPECT_GE(client.starts[0] - started, period);
    EXPECT_LT(client.starts[0] - started, period + 2s);
    for (std::size_t i = 1; i < 3; ++i) {
        // Not corrected for the callback's own 30 ms.
        EXPECT_GE(client.starts[i] - client.ends[i - 1], period);
        EXPECT_LT(client.starts[i] - client.ends[i - 1], period + 2s);
    }
}

TEST(FlusherThreadTest, TerminateWhileWaitingReturnsAtOnceWithoutCallback) {
    Client client;
    auto flusher = startFlusher(client, kNever);
    std::this_thread::sleep_for(20ms); // let it reach its wait
    const auto before = Clock::now();
    flusher->terminate();
    // A terminate() that sat out the period would take a minute, so the generous bound still tells
    // the two apart on a busy machine.
    EXPECT_LT(Clock::now() - before, 2s);
    EXPECT_EQ(client.count(), 0u);
}

TEST(FlusherThreadTest, TerminateRightAfterStartEndsWithoutCallback) {
    Client client;
    const auto before = Clock::now();
    // The temporary pointer keeps the thread object alive until the whole expression, including
    // terminate(), is done.
    startFlusher(client, kNever)->terminate();
    EXPECT_LT(Clock::now() - before, 2s);
    EXPECT_EQ(client.count(), 0u);
}

TEST(FlusherThreadTest, TerminateDuringCallbackWaitsForItAndNoCallbackFollows) {
    std::mutex gateMutex;
    std::condition_variable gateChanged;
    bool entered = false, released = false;
    // The body announces that it has been entered and then holds the callback open until the test
    // releases it.
    Client client([&] {
        std::unique_lock lock(gateMutex);
        entered = true;
        gateChanged.notify_all();
        gateChanged.wait(lock, [&] { return released; });
    });
    auto flusher = startFlusher(client, 10);
    {
        std::unique_lock lock(gateMutex);
        // Go on only once the callback is inside its body, or terminate() could win and no
        // callback would run.
        ASSERT_TRUE(gateChanged.wait_for(lock, 10s, [&] { return entered; }));
    }

    std::atomic<bool> terminated{false};
    std::thread stopper([&] {
        flusher->terminate();
        terminated = true;
    });
    std::this_thread::sleep_for(100ms);
    // Still false after 100 ms, because terminate() has to wait for the callback held at the gate.
    EXPECT_FALSE(terminated);
    {
        // Changed under the mutex, so the body cannot miss the notification between testing the
        // flag and going to sleep.
        std::lock_guard lock(gateMutex);
        released = true;
    }
    gateChanged.notify_all();
    stopper.join();

    EXPECT_TRUE(terminated);
    EXPECT_EQ(client.count(), 1u); // joined: none can follow
}

TEST(FlusherThreadTest, ThrowingCallbackEndsThreadWithWarningAndTerminateStillReturns) {
    const std::string warning =
        "log4cplus:WARN threadStartFunc()- run() terminated with an exception: flush failed";
    palvorin::test::DiagnosticCapture errors;
    Client client([] { throw std::runtime_error("flush failed"); });
    auto flusher = startFlusher(client, 10);

    const auto deadline = Clock::now() + 10s;
    // Poll the captured text, since a callback that throws never counts as ended and waiting for
    // it would run into the time limit.
    while (errors.text().find(warning) == std::string::npos && Clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(50ms); // five more periods: a live thread would call again
    EXPECT_NO_THROW(flusher->terminate());
    errors.restore();

    EXPECT_EQ(palvorin::test::occurrences(errors.text(), warning), 1u) << errors.text();
    EXPECT_EQ(client.count(), 1u);
}

TEST(FlusherThreadTest, SecondTerminateThrows) {
    Client client;
    auto flusher = startFlusher(client, kNever);
    flusher->terminate();
    try {
        // The first call has already ended the thread, so this one must throw and not wait or
        // return quietly.
        flusher->terminate();
        FAIL() << "second terminate returned";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "this thread is not running");
    }
}

TEST(FlusherThreadTest, EveryWakeUpWritesDebugMessageWhenDebuggingIsOn) {
    const std::string message = "log4cplus: FlusherThread::run()- running...";
    auto& logLog = log4cplus::helpers::getLogLog();
    palvorin::test::DiagnosticCapture output(STDOUT_FILENO);
    logLog.setInternalDebugging(true);
    Client client;
    auto flusher = startFlusher(client, 10);
    ASSERT_TRUE(client.waitForCallbacks(2, 10s));
    // Terminate before debugging is switched off, so that the message of the last wake-up is still
    // written. Two callbacks, for example, make three messages.
    flusher->terminate();
    logLog.setInternalDebugging(false);
    output.restore();

    // One per callback and one for the last wake-up.
    EXPECT_EQ(palvorin::test::occurrences(output.text(), message), client.count() + 1);
}

TEST(FlusherThreadTest, WritesNothingWhenDebuggingIsOff) {
    palvorin::test::DiagnosticCapture output(STDOUT_FILENO);
    palvorin::test::DiagnosticCapture errors;
    Client client;
    auto flusher = startFlusher(client, 10);
    ASSERT_TRUE(client.waitForCallbacks(2, 10s));
    // Both captures stay in place until the thread has ended, so output from its shutdown would be
    // noticed too.
    flusher->terminate();
    output.restore();
    errors.restore();
    EXPECT_EQ(output.text(), "");
    EXPECT_EQ(errors.text(), "");
}

} // namespace
