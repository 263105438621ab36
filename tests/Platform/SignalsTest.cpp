#include <chrono>
#include <csignal>
#include <thread>

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include "Platform/Signals.h"

namespace {

using namespace std::chrono_literals;
using ::testing::ExitedWithCode;
using ::testing::KilledBySignal;

// Each case runs in a child process of its own: the signal settings are the
// whole process's.

// The sleeping thread blocks the signal, so only the other one can take it.
TEST(SignalsDeathTest, ASignalToAnotherThreadEndsTheSleepWithItsNumber) {
    EXPECT_EXIT(
        {
            platform::catchTerminationSignals();
            sigset_t hangUp;
            sigemptyset(&hangUp);
            sigaddset(&hangUp, SIGHUP);
            pthread_sigmask(SIG_BLOCK, &hangUp, nullptr);
            std::thread([hangUp] {
                pthread_sigmask(SIG_UNBLOCK, &hangUp, nullptr);
                kill(getpid(), SIGHUP);
                for (;;) {
                    pause();
                }
            }).detach();
            _exit(platform::sleepUnlessTerminated(60s));
        },
        ExitedWithCode(SIGHUP), "");
}

TEST(SignalsDeathTest, ASecondSignalEndsTheProcess) {
    EXPECT_EXIT(
        {
            platform::catchTerminationSignals();
            raise(SIGTERM);
            raise(SIGINT);
            _exit(0);
        },
        KilledBySignal(SIGINT), "");
}

TEST(SignalsDeathTest, AnIgnoredSignalStaysIgnored) {
    EXPECT_EXIT(
        {
            signal(SIGTERM, SIG_IGN);
            platform::catchTerminationSignals();
            raise(SIGTERM);
            _exit(platform::sleepUnlessTerminated(0ms));
        },
        ExitedWithCode(0), "");
}

} // namespace
