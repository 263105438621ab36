#include <chrono>

#include "Launcher/DescriptorCopy.h"
#include "Launcher/SetupLogging.h"
#include "Launcher/TollwickTask.h"
#include "Platform/Application.h"
#include "Platform/Bundle.h"
#include "Platform/Signals.h"
#include "Platform/StandardStreams.h"

// Before our other static initialisers: nothing of ours may take the number
// of a closed standard stream, or Tollwick would inherit it as one.
[[gnu::constructor(101)]] static void openStandardStreams() {
    platform::openClosedStandardStreams();
}

// Runs once per opening of the game's bundle: logging and identity, the
// descriptor copy, Tollwick's start; then waits and leaves Tollwick running.
// A termination signal cuts the wait short; the return still runs the
// logging shutdown, which posts what is queued. Command-line arguments are
// not read.
int main() {
    platform::ignoreBrokenPipes();
    platform::catchTerminationSignals();
    launcher::setupLogging();
    const platform::String descriptorPath =
        platform::Bundle::mainBundle().urlForResource("game", "json");
    launcher::copyDescriptorToSupportFolder(descriptorPath);
    platform::Application::sharedApplication();
    if (descriptorPath) {
        launcher::startTollwick(*descriptorPath);
    }
    const int signal = platform::sleepUnlessTerminated(std::chrono::seconds(5));
    return signal == 0 ? 0 : 128 + signal;
}
