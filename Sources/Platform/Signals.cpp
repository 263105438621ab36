#include "Platform/Signals.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::array terminationSignals{SIGTERM, SIGHUP, SIGINT};

// The kernel may end a poll a thousandth of its timeout late, 5 ms of the
// launcher's sleep; slices this short keep that below its usual timer slack.
constexpr std::chrono::milliseconds pollSlice{50};

// The first caught signal's number, and the pipe its handler writes to, so
// that the sleeping thread wakes whichever thread the signal reached.
std::atomic<int> caughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
int wakeRead = -1;
int wakeWrite = -1;

void setAction(int number, void (*action)(int)) {
    struct sigaction settings {};
    settings.sa_handler = action;
    sigemptyset(&settings.sa_mask);
    for (const int other : terminationSignals) {
        sigaddset(&settings.sa_mask, other);
    }
    settings.sa_flags = SA_RESTART;
    sigaction(number, &settings, nullptr);
}

extern "C" void onTerminationSignal(int number) {
    const int savedErrno = errno;
    for (const int other : terminationSignals) {
        struct sigaction current {};
        if (sigaction(other, nullptr, &current) == 0 && current.sa_handler == onTerminationSignal) {
            setAction(other, SIG_DFL);
        }
    }
    int none = 0;
    caughtSignal.compare_exchange_strong(none, number);
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(wakeWrite, &byte, 1);
    errno = savedErrno;
}

bool ignored(int number) {
    struct sigaction current {};
    return sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

} // namespace

void ignoreBrokenPipes() {
    setAction(SIGPIPE, SIG_IGN);
}

void catchTerminationSignals() {
    std::array<int, 2> ends{};
    if (wakeWrite >= 0 || pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        return; // without the pipe the signals keep their default action
    }
    wakeRead = ends[0];
    wakeWrite = ends[1];
    for (const int number : terminationSignals) {
        if (!ignored(number)) {
            setAction(number, onTerminationSignal);
        }
    }
}

int sleepUnlessTerminated(std::chrono::milliseconds duration) {
    const Clock::time_point deadline = Clock::now() + duration;
    // Without the pipe, poll skips the entry and just sleeps.
    pollfd wake{wakeRead, POLLIN, 0};
    while (caughtSignal.load() == 0) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            break;
        }
        poll(&wake, 1, static_cast<int>(std::min(left, pollSlice).count()));
    }
    return caughtSignal.load();
}

} // namespace platform
