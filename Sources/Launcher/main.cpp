#include <unistd.h>

#include "Launcher/DescriptorCopy.h"
#include "Launcher/SetupLogging.h"
#include "Launcher/TollwickTask.h"
#include "Platform/Application.h"
#include "Platform/Bundle.h"
#include "Platform/StandardStreams.h"

// Before our other static initialisers: nothing of ours may take the number
// of a closed standard stream, or Tollwick would inherit it as one.
[[gnu::constructor(101)]] static void openStandardStreams() {
    platform::openClosedStandardStreams();
}

// Runs once per opening of the game's bundle: logging and identity, the
// descriptor copy, Tollwick's start; then waits and leaves Tollwick running.
// Command-line arguments are not read.
int main() {
    launcher::setupLogging();
    const platform::String descriptorPath =
        platform::Bundle::mainBundle().urlForResource("game", "json");
    launcher::copyDescriptorToSupportFolder(descriptorPath);
    platform::Application::sharedApplication();
    if (descriptorPath) {
        launcher::startTollwick(*descriptorPath);
    }
    sleep(5);
    return 0;
}
