#pragma once

#include <chrono>

namespace platform {

// A write to a pipe or socket whose reader is gone fails with EPIPE instead
// of ending the process.
void ignoreBrokenPipes();

// From here on SIGTERM, SIGHUP and SIGINT no longer end the process but
// `sleepUnlessTerminated`, so that the caller can return through the normal
// exit. Once one of them has come, the three take their default action
// again: a second one ends the process at once. A signal that was ignored
// when the process started stays ignored. The signals may reach any thread.
void catchTerminationSignals();

// Sleeps for the duration, or until one of the caught signals comes (or has
// come). Returns that signal's number, or 0 when the time ran out.
int sleepUnlessTerminated(std::chrono::milliseconds duration);

} // namespace platform
